/*
 * Decides, before the first window is made, whether Qt Quick draws in software. Reading the facts
 * is kept apart from deciding on them, so the decision depends on its argument alone; applying
 * joins the two and changes Qt's setting just for software.
 */
#include "scene_graph_choice.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace ql::host {

SceneGraph chooseSceneGraph(const SceneGraphFacts& facts)
{
    // On xcb with neither variable set and no device node the result is Software; a single card0
    // node is enough for QtDefault.
    if (facts.chosenByEnvironment || facts.hasGraphicsDevice)
        return SceneGraph::QtDefault;
    // Other platforms (offscreen, minimal, …) make their own choice or have no OpenGL at all.
    if (facts.platform == QLatin1String("xcb") || facts.platform.startsWith(QLatin1String("wayland")))
        return SceneGraph::Software;
    return SceneGraph::QtDefault;
}

SceneGraphFacts readSceneGraphFacts(const QString& deviceFolder)
{
    SceneGraphFacts facts;
    facts.chosenByEnvironment =
        !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
    facts.platform = QGuiApplication::platformName();
    // QDir::System is needed because device nodes are not regular files. A missing folder gives an
    // empty list, which counts as no device.
    const QStringList nodes = QDir(deviceFolder)
                                  .entryList({QStringLiteral("renderD*"), QStringLiteral("card*")},
                                             QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    facts.hasGraphicsDevice = !nodes.isEmpty();
    return facts;
}

SceneGraph applySceneGraphChoice()
{
    const SceneGraph choice = chooseSceneGraph(readSceneGraphFacts());
    if (choice == SceneGraph::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return choice;
}

} // namespace ql::host
