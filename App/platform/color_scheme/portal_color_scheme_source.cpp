/*
 * Reads the portal's colour-scheme setting over D-Bus and follows its changes. Construction
 * subscribes first and then makes one blocking read. Both paths decode through isDarkValue(), and
 * later changes go through apply(), which emits only when the flag flips.
 */
#include "platform/color_scheme/portal_color_scheme_source.h"

#include "ql_logging/log.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace ql::platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kReadTimeoutMs = 500;
constexpr uint kPreferDark = 1;
} // namespace

PortalColorSchemeSource::PortalColorSchemeSource(QObject* parent) : PortalColorSchemeSource(QDBusConnection::sessionBus(), parent)
{
}

PortalColorSchemeSource::PortalColorSchemeSource(QDBusConnection connection, QObject* parent)
    : ColorSchemeSource(parent), m_connection(std::move(connection))
{
    if (!m_connection.isConnected())
        return;
    // Subscribing before the read leaves no gap in which a change could be missed. The slot is
    // looked up by this text at run time, so it must match the slot's declaration.
    m_connection.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                         SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    readInitial();
}

bool PortalColorSchemeSource::isDarkValue(const QVariant& value)
{
    QVariant inner = value;
    // Values may arrive wrapped more than once: a variant holding a variant holding 1 is peeled
    // down to 1, which means dark.
    while (inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>())
        inner = inner.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    return ok && scheme == kPreferDark;
}

void PortalColorSchemeSource::readInitial()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    // Blocks the calling thread for at most 500 ms. An error or time-out comes back as another
    // message type, and m_dark then stays false.
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, kReadTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        Log::i(QStringLiteral("ColorScheme"), QStringLiteral("The desktop portal gives no colour scheme; using light"));
        return;
    }
    // Stored without changed(), since nobody can be connected while the constructor runs.
    m_dark = isDarkValue(reply.arguments().constFirst());
}

void PortalColorSchemeSource::onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    // The signal reports other portal settings too, so everything but this namespace and key is
    // ignored.
    if (nameSpace == kNamespace && key == kKey)
        apply(isDarkValue(value.variant()));
}

void PortalColorSchemeSource::apply(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed();
}

} // namespace ql::platform
