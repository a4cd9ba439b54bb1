/*
 * Supplies month names, weekday names, clock style and day periods for a locale name. Each method
 * first tests for Haitian Creole and answers it apart from the rest, mostly from the app's own
 * tables; other locales are answered by QLocale. The test parses the name, so "ht", "ht_HT" and
 * "ht-HT" all take the first path.
 */
#include "ql_localization/picker_locale.h"

#include "ql_localization/component_texts.h"
#include "ql_localization/locale_id.h"

#include <QDate>
#include <QLocale>

namespace ql {

namespace {

/// The Haitian Creole tables for an "ht" locale name, else nullptr.
const StandardComponentTexts* haitianCreoleTexts(const QString& localeName)
{
    if (LocaleId::parse(localeName).language != u"ht")
        return nullptr;
    return &haitianCreoleComponentTexts();
}

const DateSymbols* haitianCreoleSymbols(const QString& localeName)
{
    if (!haitianCreoleTexts(localeName))
        return nullptr;
    // Null here, as for another locale, sends the caller on to QLocale, so a missing table still
    // gives month names.
    const DateLocaleData* data = dateLocaleData(QStringLiteral("ht"));
    return data ? &data->symbols : nullptr;
}

QLocale qtLocale(const QString& localeName)
{
    // An empty name stands for the default QLocale, the one set through QLocale::setDefault.
    return localeName.isEmpty() ? QLocale() : QLocale(localeName);
}

QStringList standaloneMonths(const QString& localeName, QLocale::FormatType format)
{
    if (const DateSymbols* symbols = haitianCreoleSymbols(localeName))
        return format == QLocale::LongFormat ? symbols->standaloneMonths : symbols->standaloneShortMonths;
    const QLocale locale = qtLocale(localeName);
    QStringList names;
    // Qt counts months from 1, so January lands at index 0 of the list.
    for (int month = 1; month <= 12; ++month)
        names << locale.standaloneMonthName(month, format);
    return names;
}

} // namespace

QStringList PickerLocale::monthNames(const QString& localeName) const
{
    return standaloneMonths(localeName, QLocale::LongFormat);
}

QStringList PickerLocale::shortMonthNames(const QString& localeName) const
{
    return standaloneMonths(localeName, QLocale::ShortFormat);
}

QStringList PickerLocale::narrowWeekdays(const QString& localeName) const
{
    if (const StandardComponentTexts* texts = haitianCreoleTexts(localeName))
        return texts->narrowWeekdays();
    const QLocale locale = qtLocale(localeName);
    // Sunday is put first by hand because Qt numbers Monday 1 to Sunday 7. The list index then
    // agrees with firstDayOfWeek, where Sunday is 0.
    QStringList names {locale.standaloneDayName(Qt::Sunday, QLocale::NarrowFormat)};
    for (int day = Qt::Monday; day <= Qt::Saturday; ++day)
        names << locale.standaloneDayName(day, QLocale::NarrowFormat);
    return names;
}

int PickerLocale::firstDayOfWeek(const QString& localeName) const
{
    if (const StandardComponentTexts* texts = haitianCreoleTexts(localeName))
        return texts->firstDayOfWeekIndex();
    // The remainder turns Qt's 1 to 7 into 0 to 6 from Sunday: Sunday 7 gives 0, Monday 1 stays 1,
    // Saturday 6 stays 6.
    return qtLocale(localeName).firstDayOfWeek() % 7;
}

QString PickerLocale::monthYear(const QString& localeName, int year, int month) const
{
    if (const StandardComponentTexts* texts = haitianCreoleTexts(localeName))
        return texts->formatMonthYear(QDate(year, month, 1));
    const QLocale locale = qtLocale(localeName);
    return locale.standaloneMonthName(month, QLocale::LongFormat) + u' ' + QString::number(year);
}

bool PickerLocale::uses24HourClock(const QString& localeName) const
{
    // The Haitian Creole tables write times as "h:mm a" unless the desktop asks for 24 hours.
    if (haitianCreoleTexts(localeName))
        return false;
    // An AM/PM marker in a Qt time format is written with an "a" in either case: "h:mm AP" means
    // 12 hours, "HH:mm" means 24.
    const QString format = qtLocale(localeName).timeFormat(QLocale::ShortFormat);
    return !format.contains(u'a', Qt::CaseInsensitive);
}

QStringList PickerLocale::dayPeriods(const QString& localeName) const
{
    if (const StandardComponentTexts* texts = haitianCreoleTexts(localeName))
        return {texts->anteMeridiemAbbreviation(), texts->postMeridiemAbbreviation()};
    const QLocale locale = qtLocale(localeName);
    return {locale.amText(), locale.pmText()};
}

} // namespace ql
