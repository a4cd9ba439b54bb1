/*
 * Picks the name of the texts that serve a locale and words the failure raised when no name fits.
 */
#include "ql_localization/texts_lookup.h"

namespace ql {

std::optional<QString> textsLocaleName(const LocaleId& locale)
{
    const LocaleId normalized = locale.normalized();
    if (!supportedLanguageCodes().contains(normalized.language))
        return std::nullopt;
    // A country counts only when its tag has texts of its own; otherwise the bare language is the
    // answer, so fr-CA gives the country variant and fr with another country gives "fr".
    if (!normalized.country.isEmpty() && supportedLocaleTags().contains(normalized.tag()))
        return normalized.formattingName();
    return normalized.language;
}

QString unsupportedLocaleMessage(QStringView textsClass, const LocaleId& locale)
{
    return textsClass.toString() + QStringLiteral(".delegate failed to load unsupported locale \"") + locale.toString()
           + QStringLiteral("\". This is likely an issue with the localizations generation tool. "
                            "Please report it with a small sample application that shows the problem and "
                            "the configuration of the text-table generator that was used.");
}

} // namespace ql
