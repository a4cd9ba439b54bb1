/*
 * Builds the chat texts for a locale by handing the class name and the generated factory to the
 * shared texts lookup.
 */
#include "ql_secure_messaging/l10n/lookup_ql_chat_l10n.h"

#include "ql_localization/texts_lookup.h"

namespace ql {

std::unique_ptr<QLChatL10n> lookupQLChatL10n(const LocaleId& locale)
{
    return lookupTexts<QLChatL10n>(locale, u"QLChatL10n", &chat_l10n::create);
}

bool QLChatL10nDelegate::isSupported(const LocaleId& locale)
{
    return isSupportedLocale(locale);
}

} // namespace ql
