#include "ql_secure_messaging/l10n/chat_localization.h"

#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_secure_messaging/l10n/lookup_ql_chat_l10n.h"

#include <QQmlEngine>

namespace ql {

ChatLocalization::ChatLocalization(Localization& localization, QObject* parent) : QObject(parent), m_localization(localization)
{
    reload();
    connect(&m_localization, &Localization::l10nChanged, this, &ChatLocalization::reload);
}

ChatLocalization::~ChatLocalization() = default;

void ChatLocalization::reload()
{
    std::unique_ptr<QLChatL10n> next = lookupQLChatL10n(LocaleId::parse(m_localization.localeName()));
    QQmlEngine::setObjectOwnership(next.get(), QQmlEngine::CppOwnership);
    // Deleted from the event loop once the last holder lets go: bindings may still read the old texts
    // while the change is announced.
    m_l10n = std::shared_ptr<QLChatL10n>(next.release(), [](QLChatL10n* texts) { texts->deleteLater(); });
    Q_EMIT l10nChanged();
}

void ChatLocalization::setInstance(ChatLocalization* localization)
{
    QmlSingletonInstance<ChatLocalization>::set(localization);
}

ChatLocalization* ChatLocalization::instance()
{
    return QmlSingletonInstance<ChatLocalization>::get();
}

ChatLocalization* ChatLocalization::create(QQmlEngine*, QJSEngine*)
{
    return QmlSingletonInstance<ChatLocalization>::forQml();
}

} // namespace ql
