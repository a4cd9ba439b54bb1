#pragma once

#include "ql_localization/l10n_generated.h"
#include "ql_localization/locale_id.h"

#include <memory>

namespace ql {

/// A new `L10n` for `locale`, chosen by `textsLocaleName` (texts_lookup.h). Throws `UnsupportedError`
/// naming the locale ("L10n.delegate failed to load unsupported locale …") when its language is none
/// of the 26.
std::unique_ptr<L10n> lookupL10n(const LocaleId& locale);

} // namespace ql
