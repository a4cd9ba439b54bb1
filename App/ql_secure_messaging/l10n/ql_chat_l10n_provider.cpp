/*
 * Carries a change of the chat texts from a Qt signal into provider state, starting from the texts
 * that are current at construction.
 */
#include "ql_secure_messaging/l10n/ql_chat_l10n_provider.h"

namespace ql {

QLChatL10nNotifier::QLChatL10nNotifier(ChatLocalization& localization) : Notifier(localization.current())
{
    // With the member as context object, the connection ends before the captured notifier is gone.
    QObject::connect(&localization, &ChatLocalization::l10nChanged, &m_context, [this, &localization] {
        if (mounted())
            setState(localization.current());
    });
}

const NotifierProvider<QLChatL10nNotifier> qlChatL10nProvider("qlChatL10nProvider", [](Ref&) {
    ChatLocalization* localization = ChatLocalization::instance();
    if (!localization)
        throw StateError("qlChatL10nProvider was read before the app installed its ChatLocalization");
    return std::make_shared<QLChatL10nNotifier>(*localization);
});

} // namespace ql
