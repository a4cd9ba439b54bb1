#pragma once

#include <QList>

class QWindow;

namespace ql::host {

/// The program's answers to the desktop's application events.
class AppDelegate {
public:
    /// The program keeps running when its last window closes: the tray and a second start bring it back.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }

    /// A reopen (on Linux: the program started again). Without a visible window, every window of
    /// `windows` is shown (a minimised one restored), made active and raised, in order. Always true.
    bool applicationShouldHandleReopen(const QList<QWindow*>& windows, bool hasVisibleWindows) const;

    /// The program's own windows, leaving out pop-ups, tool tips and windows the window manager does not
    /// manage (the tray icon's).
    static QList<QWindow*> applicationWindows();
    /// Whether one of `windows` is shown and not minimised.
    static bool hasVisibleWindows(const QList<QWindow*>& windows);
};

} // namespace ql::host
