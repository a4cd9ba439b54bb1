#pragma once

#include <QString>
#include <QtGlobal>

class QQmlEngine;
class QQuickWindow;

namespace ql::channels {
class BinaryMessenger;
}

#if defined(QL_APP_BUILDING)
#define QL_APP_EXPORT Q_DECL_EXPORT
#else
#define QL_APP_EXPORT Q_DECL_IMPORT
#endif

namespace ql::app {

/// Sends the program's console lines (Qt's messages) to the day log instead of the terminal, unless
/// QUILLORANE_CONSOLE is set (a developer's run). Call first, before the application object exists;
/// only the program calls it.
QL_APP_EXPORT void routeConsoleToDayLog();

/// Starts, on threads of their own, what the first steps of the start would otherwise wait for on the UI
/// thread: the connection to the Secret Service and the system's font list (the TLS library waits for the
/// first connection). Call once the application object exists, before loadMainWindow; only the
/// program calls it.
QL_APP_EXPORT void prepareInBackground();

/// The entry of App: prepares the engine and loads the main window into it. The window is owned by the
/// engine; null when the main page could not be loaded.
QL_APP_EXPORT QQuickWindow* loadMainWindow(QQmlEngine& engine);

/// Hands App the messenger on which it reaches the host and the native plug-ins; call before
/// loadMainWindow. The messenger must outlive App's use of it.
QL_APP_EXPORT void setPlatformMessenger(channels::BinaryMessenger* messenger);

/// Hands App a link that a later start of the program forwarded; App checks it before use. The window
/// comes back (from minimised or the tray) once the app is built.
QL_APP_EXPORT void deliverAppLink(const QString& link);

} // namespace ql::app
