#pragma once

#include <QString>

namespace ql::host {

/// How the window's scene graph draws.
enum class SceneGraph {
    QtDefault, ///< as Qt decides (the GPU through OpenGL on the desktop)
    Software,  ///< Qt Quick's own software renderer
};

/// What the choice depends on.
struct SceneGraphFacts {
    /// QT_QUICK_BACKEND or QSG_RHI_BACKEND names a renderer: the person starting the program decides.
    bool chosenByEnvironment = false;
    /// The windowing platform ("xcb", "wayland", "offscreen", …).
    QString platform;
    /// A graphics device node (a render node or card under /dev/dri) exists.
    bool hasGraphicsDevice = false;
};

/// On a desktop without a graphics device OpenGL can only be emulated on the CPU, which compiles every
/// shader on the first frames and maps the emulator's code: the software renderer draws the same pages
/// sooner and with less memory there. Everywhere else Qt decides.
SceneGraph chooseSceneGraph(const SceneGraphFacts& facts);

/// Reads the facts of this process; `deviceFolder` is where device nodes are looked for.
SceneGraphFacts readSceneGraphFacts(const QString& deviceFolder = QStringLiteral("/dev/dri"));

/// Applies the choice for this process's windows. Call after the application object exists and before
/// the first Qt Quick window is made. Returns the choice.
SceneGraph applySceneGraphChoice();

} // namespace ql::host
