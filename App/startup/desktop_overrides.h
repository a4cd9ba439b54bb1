#pragma once

#include "core/app_flavor.h"
#include "kernel/providers/provider.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ql::app {

/// The URL schemes the flavour's links arrive with: prod "qlmobile", "qlcorvane"; dev "qlmobiledev",
/// "qlcorvanedev". A flavour without a row takes prod's.
QStringList urlSchemes(AppFlavor flavor);

/// Registers URL schemes with the desktop. The desktop file declares the schemes of this build, so the
/// registration itself has nothing to do.
class UrlSchemeRegistrar {
public:
    virtual ~UrlSchemeRegistrar() = default;
    virtual void registerScheme(const QString& scheme) = 0;
};

class DesktopUrlSchemeRegistrar final : public UrlSchemeRegistrar {
public:
    void registerScheme(const QString& scheme) override { Q_UNUSED(scheme); }
};

/// Registers the flavour's URL schemes in order and gives the overrides the root container is made
/// with: the desktop message opener, the desktop URL opener, the desktop location tracker, the exception
/// handler's sign-out (session, user repository and router), the app's router and navigator key for the
/// chat screens, the safety state the tray's Exit asks, and the services' wiring (`serviceWiringOverrides`).
std::vector<Override> configureDesktopPlatformOverrides(AppFlavor flavor, UrlSchemeRegistrar& registrar);

} // namespace ql::app
