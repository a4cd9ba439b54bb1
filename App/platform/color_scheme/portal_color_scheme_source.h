#pragma once

#include "platform/color_scheme/color_scheme_source.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QVariant>

namespace ql::platform {

/// The desktop portal's "color-scheme" setting (namespace org.freedesktop.appearance) on the session
/// bus: 1 asks for dark, 2 for light, 0 for no preference. Read once when made (with a short time-out,
/// so a missing portal costs little) and then followed through the portal's SettingChanged signal.
/// Without a bus or a portal the preference is light.
class PortalColorSchemeSource final : public ColorSchemeSource {
    Q_OBJECT

public:
    explicit PortalColorSchemeSource(QObject* parent = nullptr);
    /// For tests: a source on another connection (a private bus).
    PortalColorSchemeSource(QDBusConnection connection, QObject* parent = nullptr);

    bool prefersDark() const override { return m_dark; }

    /// The dark flag for a portal value (possibly wrapped in QDBusVariant layers).
    static bool isDarkValue(const QVariant& value);

private Q_SLOTS:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    void readInitial();
    void apply(bool dark);

    QDBusConnection m_connection;
    bool m_dark = false;
};

} // namespace ql::platform
