#include "ql_localization/lookup_l10n.h"

#include "kernel/errors.h"

namespace ql {

QString unsupportedLocaleMessage(const LocaleId& locale)
{
    return QStringLiteral("L10n.delegate failed to load unsupported locale \"") + locale.toString()
        + QStringLiteral("\". This is likely an issue with the localizations generation tool. "
                         "Please report it with a small sample application that shows the problem and "
                         "the configuration of the text-table generator that was used.");
}

std::unique_ptr<L10n> lookupL10n(const LocaleId& requested)
{
    const LocaleId locale = requested.normalized();
    const QString& language = locale.language;
    const QString& country = locale.country;
    if (language == u"en" && country == u"GB")
        return std::make_unique<L10nEnGb>();
    if (language == u"es" && country == u"419")
        return std::make_unique<L10nEs419>();
    if (language == u"fr" && country == u"CA")
        return std::make_unique<L10nFrCa>();
    if (language == u"pt" && country == u"BR")
        return std::make_unique<L10nPtBr>();
    if (language == u"zh" && country == u"HK")
        return std::make_unique<L10nZhHk>();
    if (language == u"zh" && country == u"TW")
        return std::make_unique<L10nZhTw>();
    if (language == u"ar")
        return std::make_unique<L10nAr>();
    if (language == u"da")
        return std::make_unique<L10nDa>();
    if (language == u"de")
        return std::make_unique<L10nDe>();
    if (language == u"el")
        return std::make_unique<L10nEl>();
    if (language == u"en")
        return std::make_unique<L10nEn>();
    if (language == u"es")
        return std::make_unique<L10nEs>();
    if (language == u"fi")
        return std::make_unique<L10nFi>();
    if (language == u"fr")
        return std::make_unique<L10nFr>();
    if (language == u"he")
        return std::make_unique<L10nHe>();
    if (language == u"hi")
        return std::make_unique<L10nHi>();
    if (language == u"ht")
        return std::make_unique<L10nHt>();
    if (language == u"id")
        return std::make_unique<L10nId>();
    if (language == u"it")
        return std::make_unique<L10nIt>();
    if (language == u"ja")
        return std::make_unique<L10nJa>();
    if (language == u"ko")
        return std::make_unique<L10nKo>();
    if (language == u"nl")
        return std::make_unique<L10nNl>();
    if (language == u"no")
        return std::make_unique<L10nNo>();
    if (language == u"pt")
        return std::make_unique<L10nPt>();
    if (language == u"ru")
        return std::make_unique<L10nRu>();
    if (language == u"sv")
        return std::make_unique<L10nSv>();
    if (language == u"th")
        return std::make_unique<L10nTh>();
    if (language == u"tl")
        return std::make_unique<L10nTl>();
    if (language == u"tr")
        return std::make_unique<L10nTr>();
    if (language == u"ur")
        return std::make_unique<L10nUr>();
    if (language == u"vi")
        return std::make_unique<L10nVi>();
    if (language == u"zh")
        return std::make_unique<L10nZh>();
    throw UnsupportedError(unsupportedLocaleMessage(locale).toStdString());
}

} // namespace ql
