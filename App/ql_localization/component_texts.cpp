/*
 * Supplies Haitian Creole component texts from a fixed key table and ties them to the date symbols
 * and patterns of a locale. Constructing a `StandardComponentTexts` loads the date data and picks
 * the locale's entry through `datesFor`. The month title, first weekday and narrow weekday names
 * then come from that entry, while plain texts come from the hash. The shared Haitian Creole
 * object is made on first use.
 */
#include "ql_localization/component_texts.h"

#include "ql_localization/language.h"
#include "ql_localization/locale_id.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

// Keys are looked up exactly as spelled here, and `anteMeridiemAbbreviation` and
// `postMeridiemAbbreviation` are also read by the accessors of the same name, so a renamed key
// makes its text come back empty.
QHash<QString, QString> haitianCreoleStandardTexts()
{
    return {
        {u"alertDialogLabel"_s, u"Alèt"_s},
        {u"anteMeridiemAbbreviation"_s, u"AM"_s},
        {u"backButtonTooltip"_s, u"Retounen"_s},
        {u"bottomSheetLabel"_s, u"Fèy anba"_s},
        {u"calendarModeButtonLabel"_s, u"Chanje pou kalandriye"_s},
        {u"cancelButtonLabel"_s, u"Anile"_s},
        {u"closeButtonTooltip"_s, u"Fèmen"_s},
        {u"collapsedHint"_s, u"Elaji"_s},
        {u"copyButtonLabel"_s, u"Kopye"_s},
        {u"currentDateLabel"_s, u"Jodi a"_s},
        {u"cutButtonLabel"_s, u"Koupe"_s},
        {u"dateHelpText"_s, u"mm/jj/aaaa"_s},
        {u"dateInputLabel"_s, u"Antre Dat"_s},
        {u"dateOutOfRangeLabel"_s, u"Dat la pa nan limit yo."_s},
        {u"datePickerHelpText"_s, u"Chwazi dat"_s},
        {u"deleteButtonTooltip"_s, u"Efase"_s},
        {u"dialModeButtonLabel"_s, u"Chanje pou mòd kadran"_s},
        {u"dialogLabel"_s, u"Dyalòg"_s},
        {u"drawerLabel"_s, u"Meni navigasyon"_s},
        {u"expandedHint"_s, u"Kraze"_s},
        {u"expansionTileCollapsedHint"_s, u"tape de fwa pou elaji"_s},
        {u"expansionTileCollapsedTapHint"_s, u"Elaji pou plis detay"_s},
        {u"expansionTileExpandedHint"_s, u"tape de fwa pou kraze"_s},
        {u"expansionTileExpandedTapHint"_s, u"Kraze"_s},
        {u"inputDateModeButtonLabel"_s, u"Chanje pou antre"_s},
        {u"inputTimeModeButtonLabel"_s, u"Chanje pou mòd antre tèks"_s},
        {u"invalidDateFormatLabel"_s, u"Fòma ki pa valab."_s},
        {u"invalidTimeLabel"_s, u"Antre yon lè ki valab"_s},
        {u"lookUpButtonLabel"_s, u"Chèche"_s},
        {u"menuDismissLabel"_s, u"Fèmen meni an"_s},
        {u"modalBarrierDismissLabel"_s, u"Fèmen"_s},
        {u"moreButtonTooltip"_s, u"Plis"_s},
        {u"nextMonthTooltip"_s, u"Mwa pwochen"_s},
        {u"okButtonLabel"_s, u"Dako"_s},
        {u"openAppDrawerTooltip"_s, u"Louvri meni navigasyon an"_s},
        {u"pasteButtonLabel"_s, u"Kole"_s},
        {u"popupMenuLabel"_s, u"Meni pop-up"_s},
        {u"postMeridiemAbbreviation"_s, u"PM"_s},
        {u"previousMonthTooltip"_s, u"Mwa pase"_s},
        {u"refreshIndicatorSemanticLabel"_s, u"Rafrechi"_s},
        {u"scanTextButtonLabel"_s, u"Eskane tèks"_s},
        {u"scrimLabel"_s, u"Rido"_s},
        {u"selectAllButtonLabel"_s, u"Chwazi tout"_s},
        {u"selectYearSemanticsLabel"_s, u"Chwazi ane"_s},
        {u"selectedDateLabel"_s, u"Chwazi"_s},
        {u"shareButtonLabel"_s, u"Pataje"_s},
        {u"showMenuTooltip"_s, u"Montre meni"_s},
        {u"timePickerDialHelpText"_s, u"Chwazi lè"_s},
        {u"timePickerHourLabel"_s, u"Lè"_s},
        {u"timePickerHourModeAnnouncement"_s, u"Chwazi lè yo"_s},
        {u"timePickerInputHelpText"_s, u"Antre lè"_s},
        {u"timePickerMinuteLabel"_s, u"Minit"_s},
        {u"timePickerMinuteModeAnnouncement"_s, u"Chwazi minit yo"_s},
    };
}

// Goes from the most specific match to the most general, so a result is found even for a locale
// without data of its own.
const DateLocaleData& datesFor(const QString& localeName)
{
    // Has to come first: the lookups below read the registry, which this call fills with "en_US"
    // and "ht".
    loadDateIntlDataIfNotLoaded();
    if (const DateLocaleData* data = dateLocaleData(localeName))
        return *data;
    // Tries the bare language, so a regional name such as "ht_HT" can use the data registered as
    // "ht".
    if (const DateLocaleData* data = dateLocaleData(LocaleId::parse(localeName).language))
        return *data;
    if (const DateLocaleData* data = dateLocaleData(defaultFormattingLocale()))
        return *data;
    // Dereferenced without a check because the load above registers "en_US".
    return *dateLocaleData(u"en_US"_s);
}

} // namespace

// `m_dates` is looked up with the member `m_localeName`, as the parameter has already been moved
// from. This relies on `m_localeName` being declared before `m_dates` in the class.
StandardComponentTexts::StandardComponentTexts(QString localeName, QHash<QString, QString> texts)
    : m_localeName(std::move(localeName)), m_texts(std::move(texts)), m_dates(&datesFor(m_localeName))
{
}

QString StandardComponentTexts::formatMonthYear(QDate date) const
{
    // Midnight only completes the QDateTime, as the pattern writes month and year. With "ht" the
    // pattern is "MMMM y", so 5 March 2024 gives "mas 2024".
    return formatDate(QDateTime(date, QTime(0, 0)), m_dates->patterns.value(u"yMMMM"_s), *m_dates);
}

int StandardComponentTexts::firstDayOfWeekIndex() const
{
    // Shifts from the symbols' count, where Monday is 0, to one where Sunday is 0. Haitian Creole
    // stores 0 and gives 1, Monday; US English stores 6 and gives (6 + 1) % 7 = 0, Sunday.
    return (m_dates->symbols.firstDayOfWeek + 1) % 7;
}

QStringList StandardComponentTexts::narrowWeekdays() const
{
    return m_dates->symbols.narrowWeekdays;
}

const StandardComponentTexts& haitianCreoleComponentTexts()
{
    // Built on the first call rather than at program start, so the date data is loaded only when
    // the texts are first needed.
    static const StandardComponentTexts texts(u"ht"_s, haitianCreoleStandardTexts());
    return texts;
}

} // namespace ql
