#pragma once

#include "ql_localization/locale_id.h"
#include "ql_secure_messaging/l10n/ql_chat_l10n_generated.h"

#include <memory>

namespace ql {

/// A new `QLChatL10n` for `locale`, chosen by the same rule as the app's texts (`textsLocaleName`):
/// the variant for en-GB, es-419, fr-CA, pt-BR, zh-HK and zh-TW, else the language. Throws
/// `UnsupportedError` ("QLChatL10n.delegate failed to load unsupported locale …") for another language.
std::unique_ptr<QLChatL10n> lookupQLChatL10n(const LocaleId& locale);

/// Which locales the chat texts serve and what they load for one.
struct QLChatL10nDelegate {
    /// True when the language (deprecated codes replaced) is one of the 26; the country is not read.
    static bool isSupported(const LocaleId& locale);
    static std::unique_ptr<QLChatL10n> load(const LocaleId& locale) { return lookupQLChatL10n(locale); }
};

} // namespace ql
