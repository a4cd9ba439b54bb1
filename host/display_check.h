#pragma once

#include <QStringList>

namespace ql::host {

/// Whether a windowing platform can be reached from what the start was given: a display named in the
/// environment (DISPLAY, WAYLAND_DISPLAY), or a platform chosen by QT_QPA_PLATFORM or "-platform".
bool displayNamed(const QStringList& arguments);

/// What the terminal is told when no display is named.
extern const char* const kNoDisplayText;

} // namespace ql::host
