/*
 * Instantiates the lookup template with the L10n type, name and factory.
 */
#include "ql_localization/lookup_l10n.h"

#include "ql_localization/texts_lookup.h"

namespace ql {

std::unique_ptr<L10n> lookupL10n(const LocaleId& locale)
{
    return lookupTexts<L10n>(locale, u"L10n", &l10n::create);
}

} // namespace ql
