#include "ql_localization/component_texts.h"

#include "ql_localization/l10n_support.h"
#include "ql_localization/language.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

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
        {u"invalidDateFormatLabel"_s, u"Fòma valab."_s},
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
        {u"scrimOnTapHint"_s, u"Fèmen $modalRouteContentName"_s},
        {u"tabLabel"_s, u"Tab $tabIndex nan $tabCount"_s},
        {u"remainingZero"_s, u"Pa gen karaktè ki rete"_s},
        {u"remainingOne"_s, u"1 karaktè ki rete"_s},
        {u"remainingOther"_s, u"$remainingCount karaktè ki rete"_s},
    };
}

QHash<QString, QString> englishStandardTexts()
{
    return {
        {u"alertDialogLabel"_s, u"Alert"_s},
        {u"anteMeridiemAbbreviation"_s, u"AM"_s},
        {u"backButtonTooltip"_s, u"Back"_s},
        {u"bottomSheetLabel"_s, u"Bottom Sheet"_s},
        {u"calendarModeButtonLabel"_s, u"Switch to calendar"_s},
        {u"cancelButtonLabel"_s, u"Cancel"_s},
        {u"closeButtonTooltip"_s, u"Close"_s},
        {u"collapsedHint"_s, u"Expanded"_s},
        {u"copyButtonLabel"_s, u"Copy"_s},
        {u"currentDateLabel"_s, u"Today"_s},
        {u"cutButtonLabel"_s, u"Cut"_s},
        {u"dateHelpText"_s, u"mm/dd/yyyy"_s},
        {u"dateInputLabel"_s, u"Enter Date"_s},
        {u"dateOutOfRangeLabel"_s, u"Out of range."_s},
        {u"datePickerHelpText"_s, u"Select date"_s},
        {u"deleteButtonTooltip"_s, u"Delete"_s},
        {u"dialModeButtonLabel"_s, u"Switch to dial picker mode"_s},
        {u"dialogLabel"_s, u"Dialog"_s},
        {u"drawerLabel"_s, u"Navigation menu"_s},
        {u"expandedHint"_s, u"Collapsed"_s},
        {u"expansionTileCollapsedHint"_s, u"double tap to expand"_s},
        {u"expansionTileCollapsedTapHint"_s, u"Expand for more details"_s},
        {u"expansionTileExpandedHint"_s, u"double tap to collapse"_s},
        {u"expansionTileExpandedTapHint"_s, u"Collapse"_s},
        {u"inputDateModeButtonLabel"_s, u"Switch to input"_s},
        {u"inputTimeModeButtonLabel"_s, u"Switch to text input mode"_s},
        {u"invalidDateFormatLabel"_s, u"Invalid format."_s},
        {u"invalidTimeLabel"_s, u"Enter a valid time"_s},
        {u"lookUpButtonLabel"_s, u"Look Up"_s},
        {u"menuDismissLabel"_s, u"Dismiss menu"_s},
        {u"modalBarrierDismissLabel"_s, u"Dismiss"_s},
        {u"moreButtonTooltip"_s, u"More"_s},
        {u"nextMonthTooltip"_s, u"Next month"_s},
        {u"okButtonLabel"_s, u"OK"_s},
        {u"openAppDrawerTooltip"_s, u"Open navigation menu"_s},
        {u"pasteButtonLabel"_s, u"Paste"_s},
        {u"popupMenuLabel"_s, u"Popup menu"_s},
        {u"postMeridiemAbbreviation"_s, u"PM"_s},
        {u"previousMonthTooltip"_s, u"Previous month"_s},
        {u"refreshIndicatorSemanticLabel"_s, u"Refresh"_s},
        {u"scanTextButtonLabel"_s, u"Scan text"_s},
        {u"scrimLabel"_s, u"Scrim"_s},
        {u"selectAllButtonLabel"_s, u"Select all"_s},
        {u"selectYearSemanticsLabel"_s, u"Select year"_s},
        {u"selectedDateLabel"_s, u"Selected"_s},
        {u"shareButtonLabel"_s, u"Share..."_s},
        {u"showMenuTooltip"_s, u"Show menu"_s},
        {u"timePickerDialHelpText"_s, u"Select time"_s},
        {u"timePickerHourLabel"_s, u"Hour"_s},
        {u"timePickerHourModeAnnouncement"_s, u"Select hours"_s},
        {u"timePickerInputHelpText"_s, u"Enter time"_s},
        {u"timePickerMinuteLabel"_s, u"Minute"_s},
        {u"timePickerMinuteModeAnnouncement"_s, u"Select minutes"_s},
        {u"scrimOnTapHint"_s, u"Close $modalRouteContentName"_s},
        {u"tabLabel"_s, u"Tab $tabIndex of $tabCount"_s},
        {u"remainingZero"_s, u"No characters remaining"_s},
        {u"remainingOne"_s, u"1 character remaining"_s},
        {u"remainingOther"_s, u"$remainingCount characters remaining"_s},
    };
}

QString replaceFirst(QString text, const QString& placeholder, const QString& value)
{
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
    return text;
}

const DateLocaleData& datesFor(const QString& localeName)
{
    loadDateIntlDataIfNotLoaded();
    if (const DateLocaleData* data = dateLocaleData(localeName))
        return *data;
    if (const DateLocaleData* data = dateLocaleData(LocaleId::parse(localeName).language))
        return *data;
    if (const DateLocaleData* data = dateLocaleData(defaultFormattingLocale()))
        return *data;
    return *dateLocaleData(u"en_US"_s);
}

} // namespace

StandardComponentTexts::StandardComponentTexts(QString localeName, QHash<QString, QString> texts)
    : m_localeName(std::move(localeName)), m_texts(std::move(texts)), m_dates(&datesFor(m_localeName))
{
}

QString StandardComponentTexts::scrimOnTapHint(const QString& modalRouteContentName) const
{
    return replaceFirst(text(u"scrimOnTapHint"_s), u"$modalRouteContentName"_s, modalRouteContentName);
}

QString StandardComponentTexts::tabLabel(int tabIndex, int tabCount) const
{
    const QString withIndex = replaceFirst(text(u"tabLabel"_s), u"$tabIndex"_s, formatDecimal(tabIndex));
    return replaceFirst(withIndex, u"$tabCount"_s, formatDecimal(tabCount));
}

QString StandardComponentTexts::remainingTextFieldCharacterCount(int remaining) const
{
    QString form;
    switch (l10n::selectPluralForm(m_localeName, remaining, true)) {
    case l10n::PluralForm::Zero:
        form = text(u"remainingZero"_s);
        break;
    case l10n::PluralForm::One:
        form = text(u"remainingOne"_s);
        break;
    case l10n::PluralForm::Other:
        form = text(u"remainingOther"_s);
        break;
    }
    return replaceFirst(form, u"$remainingCount"_s, formatDecimal(remaining));
}

QString StandardComponentTexts::timeOfDayFormat(bool alwaysUse24HourFormat) const
{
    return alwaysUse24HourFormat ? u"HH:mm"_s : u"h:mm a"_s;
}

QString StandardComponentTexts::formatHour(QTime time, bool alwaysUse24HourFormat) const
{
    if (alwaysUse24HourFormat)
        return QString::number(time.hour()).rightJustified(2, u'0');
    const int hour = time.hour() % 12;
    return formatDecimal(hour == 0 ? 12 : hour);
}

QString StandardComponentTexts::formatMinute(QTime time) const
{
    return QString::number(time.minute()).rightJustified(2, u'0');
}

QString StandardComponentTexts::formatTimeOfDay(QTime time, bool alwaysUse24HourFormat) const
{
    const QString clock = formatHour(time, alwaysUse24HourFormat) + u':' + formatMinute(time);
    if (alwaysUse24HourFormat)
        return clock;
    return clock + u' ' + (time.hour() < 12 ? anteMeridiemAbbreviation() : postMeridiemAbbreviation());
}

std::optional<QDate> StandardComponentTexts::parseCompactDate(const std::optional<QString>& text) const
{
    if (!text)
        return std::nullopt;
    return parseNumericDate(*text, m_dates->patterns.value(u"yMd"_s));
}

QString StandardComponentTexts::formatWith(const QString& skeleton, QDate date) const
{
    return formatDate(QDateTime(date, QTime(0, 0)), m_dates->patterns.value(skeleton), *m_dates);
}

QString StandardComponentTexts::formatYear(QDate date) const
{
    return formatWith(u"y"_s, date);
}
QString StandardComponentTexts::formatCompactDate(QDate date) const
{
    return formatWith(u"yMd"_s, date);
}
QString StandardComponentTexts::formatMediumDate(QDate date) const
{
    return formatWith(u"MMMEd"_s, date);
}
QString StandardComponentTexts::formatFullDate(QDate date) const
{
    return formatWith(u"yMMMMEEEEd"_s, date);
}
QString StandardComponentTexts::formatMonthYear(QDate date) const
{
    return formatWith(u"yMMMM"_s, date);
}

QString StandardComponentTexts::formatDecimal(qint64 number) const
{
    // No number symbols exist for ht: both tables write numbers as en_US does ("#,##0.###").
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(number);
}

int StandardComponentTexts::firstDayOfWeekIndex() const
{
    return (m_dates->symbols.firstDayOfWeek + 1) % 7;
}

QStringList StandardComponentTexts::narrowWeekdays() const
{
    return m_dates->symbols.narrowWeekdays;
}

StandardComponentTextsHt::StandardComponentTextsHt() : StandardComponentTexts(u"ht"_s, haitianCreoleStandardTexts()) {}
StandardComponentTextsEn::StandardComponentTextsEn() : StandardComponentTexts(u"en"_s, englishStandardTexts()) {}

PlatformComponentTextsHt::PlatformComponentTextsHt()
    : PlatformComponentTexts({
        {u"alertDialogLabel"_s, u"Alèt"_s},
        {u"anteMeridiemAbbreviation"_s, u"AM"_s},
        {u"copyButtonLabel"_s, u"Kopye"_s},
        {u"cutButtonLabel"_s, u"Koupe"_s},
        {u"lookUpButtonLabel"_s, u"Chèche"_s},
        {u"modalBarrierDismissLabel"_s, u"Fèmen"_s},
        {u"pasteButtonLabel"_s, u"Kole"_s},
        {u"postMeridiemAbbreviation"_s, u"PM"_s},
        {u"searchWebButtonLabel"_s, u"Rechèch sou Entènèt"_s},
        {u"selectAllButtonLabel"_s, u"Chwazi Tout"_s},
        {u"shareButtonLabel"_s, u"Pataje..."_s},
        {u"todayLabel"_s, u"Jodi a"_s},
    })
{
}

PlatformComponentTextsEn::PlatformComponentTextsEn()
    : PlatformComponentTexts({
        {u"alertDialogLabel"_s, u"Alert"_s},
        {u"anteMeridiemAbbreviation"_s, u"AM"_s},
        {u"copyButtonLabel"_s, u"Copy"_s},
        {u"cutButtonLabel"_s, u"Cut"_s},
        {u"lookUpButtonLabel"_s, u"Look Up"_s},
        {u"modalBarrierDismissLabel"_s, u"Dismiss"_s},
        {u"pasteButtonLabel"_s, u"Paste"_s},
        {u"postMeridiemAbbreviation"_s, u"PM"_s},
        {u"searchWebButtonLabel"_s, u"Search Web"_s},
        {u"selectAllButtonLabel"_s, u"Select All"_s},
        {u"shareButtonLabel"_s, u"Share..."_s},
        {u"todayLabel"_s, u"Today"_s},
    })
{
}

std::unique_ptr<StandardComponentTexts> getStandardTranslation(const LocaleId& locale)
{
    if (locale.language == u"ht")
        return std::make_unique<StandardComponentTextsHt>();
    if (locale.language == u"en")
        return std::make_unique<StandardComponentTextsEn>();
    return nullptr;
}

std::unique_ptr<PlatformComponentTexts> getPlatformTranslation(const LocaleId& locale)
{
    if (locale.language == u"ht")
        return std::make_unique<PlatformComponentTextsHt>();
    if (locale.language == u"en")
        return std::make_unique<PlatformComponentTextsEn>();
    return nullptr;
}

std::unique_ptr<BasicComponentTexts> getBasicTranslation(const LocaleId& locale)
{
    if (locale.language == u"ht")
        return std::make_unique<BasicComponentTextsHt>();
    if (locale.language == u"en")
        return std::make_unique<BasicComponentTextsEn>();
    return nullptr;
}

ComponentTextsDelegate<StandardComponentTexts>& standardComponentTextsDelegate()
{
    static ComponentTextsDelegate<StandardComponentTexts> delegate(u"StandardComponentTexts"_s, &getStandardTranslation);
    return delegate;
}

ComponentTextsDelegate<PlatformComponentTexts>& platformComponentTextsDelegate()
{
    static ComponentTextsDelegate<PlatformComponentTexts> delegate(u"PlatformComponentTexts"_s, &getPlatformTranslation);
    return delegate;
}

ComponentTextsDelegate<BasicComponentTexts>& basicComponentTextsDelegate()
{
    static ComponentTextsDelegate<BasicComponentTexts> delegate(u"BasicComponentTexts"_s, &getBasicTranslation);
    return delegate;
}

} // namespace ql
