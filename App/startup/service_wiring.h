#pragma once

// The wiring that joins the device services and the session to the features: the hooks of
// `core/services/service_hooks.h`, the session's push service, secure messaging and theme keeping, and the
// background push handler.

#include "kernel/providers/provider.h"
#include "platform/push/remote_message.h"

#include <qcoro/qcorotask.h>

#include <vector>

namespace ql::app {

/// The overrides that fill the services' hooks (open an alert, show the inbox tab, add an alert to the
/// inbox, open the running journey, the background push handler, forget a signed-out member, the
/// window's show and reset) and give the session its push service, secure messaging and theme keeping
/// (`sessionWiringOverrides`). Part of every container the app makes (`configureDesktopPlatformOverrides`).
std::vector<Override> serviceWiringOverrides();

/// The push client's background handler: a push delivered while the program is in the background goes,
/// in a provider container of its own with the desktop overrides (`backgroundPushOverrides`), to the
/// chat push handler alone.
QCoro::Task<void> firebaseMessagingBackgroundHandler(RemoteMessage message);

/// The desktop overrides of the package's flavour ("dev" in the package name: the development flavour).
QCoro::Task<std::vector<Override>> backgroundPushOverrides();
/// Hands `message` to the chat push handler of a new provider container made with `overrides`, after
/// readying that container's push client.
QCoro::Task<void> handleBackgroundMessage(std::vector<Override> overrides, RemoteMessage message);

} // namespace ql::app
