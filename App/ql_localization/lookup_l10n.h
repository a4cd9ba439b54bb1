#pragma once

#include "ql_localization/l10n_generated.h"
#include "ql_localization/locale_id.h"

#include <memory>

namespace ql {

/// A new `L10n` for `locale`, deprecated codes replaced first ("iw" → he): the country variant for
/// en-GB, es-419, fr-CA, pt-BR, zh-HK and zh-TW (the script is never looked at), else the table of
/// the language. Throws `UnsupportedError` naming the locale when its language is none of the 26.
std::unique_ptr<L10n> lookupL10n(const LocaleId& locale);

/// The failure text of `lookupL10n` for an unsupported locale.
QString unsupportedLocaleMessage(const LocaleId& locale);

} // namespace ql
