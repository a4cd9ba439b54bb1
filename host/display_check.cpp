/*
 * Decides from environment variables and arguments alone, without opening a display, whether a
 * start names a windowing platform, and holds the text for when it does not.
 */
#include "display_check.h"

#include <QtGlobal>

namespace ql::host {

const char* const kNoDisplayText =
    "Quillorane needs a display, and none is named (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
    "Start it in a desktop session, or on a virtual display: xvfb-run -a -s \"-screen 0 1280x800x24\" Quillorane\n";

bool displayNamed(const QStringList& arguments)
{
    // A variable that is set but empty counts as not set.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return arguments.contains(QStringLiteral("-platform")) || arguments.contains(QStringLiteral("--platform"));
}

} // namespace ql::host
