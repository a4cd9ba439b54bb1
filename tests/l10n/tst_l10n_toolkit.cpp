/*
 * Checks the component texts and calendar rules behind the date and time pickers, mainly for
 * Haitian Creole. The weekdays and the first day of the week are read both from the shared table
 * and through PickerLocale by locale name, so a picker that no longer agrees with the table is
 * noticed.
 */
#include "ql_localization/component_texts.h"
#include "ql_localization/picker_locale.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace ql;
using namespace Qt::StringLiterals;

namespace {

const StandardComponentTexts& haitian()
{
    return haitianCreoleComponentTexts();
}

} // namespace

class TestL10nToolkit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    /// The pickers' Haitian Creole calendar comes from the table (the toolkit has none for "ht").
    void haitianCalendar_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::newRow("ht") << u"ht"_s;
        QTest::newRow("ht_HT") << u"ht_HT"_s;
    }
    void haitianCalendar()
    {
        QFETCH(QString, localeName);
        const PickerLocale picker;
        // The index counts from 0 in the Sunday-first weekday list below, so 1 is the "L", Monday.
        QCOMPARE(haitian().firstDayOfWeekIndex(), 1);
        QCOMPARE(picker.firstDayOfWeek(localeName), 1);
        // Months count from 1 here: 7 is July.
        QCOMPARE(picker.monthYear(localeName, 2024, 7), u"jiyè 2024"_s);
        const QStringList weekdays {u"D"_s, u"L"_s, u"M"_s, u"M"_s, u"J"_s, u"V"_s, u"S"_s};
        QCOMPARE(haitian().narrowWeekdays(), weekdays);
        QCOMPARE(picker.narrowWeekdays(localeName), weekdays);
        QCOMPARE(picker.dayPeriods(localeName), (QStringList {u"AM"_s, u"PM"_s}));
        QVERIFY(!picker.uses24HourClock(localeName));
    }

    void usEnglishTimeHasANarrowNoBreakSpace()
    {
        // The locale data is loaded on demand, and this has to come before the lookup, whose
        // result is dereferenced at once.
        loadDateIntlDataIfNotLoaded();
        QVERIFY(dateLocaleData(u"en_US"_s)->patterns.value(u"jm"_s).contains(QChar(0x202F)));
    }

    void haitianTable()
    {
        // Compares addresses: each call must return the same table, not a new one.
        QCOMPARE(&haitianCreoleComponentTexts(), &haitianCreoleComponentTexts());
        QCOMPARE(haitian().localeName(), u"ht"_s);
        QCOMPARE(haitian().text(u"okButtonLabel"_s), u"Dako"_s);
        QCOMPARE(haitian().anteMeridiemAbbreviation(), u"AM"_s);
        QCOMPARE(haitian().postMeridiemAbbreviation(), u"PM"_s);
        QCOMPARE(haitian().text(u"expandedHint"_s), haitian().text(u"expansionTileExpandedTapHint"_s));
        // An invalid date says so ("valab" alone read "valid format").
        QCOMPARE(haitian().text(u"invalidDateFormatLabel"_s), u"Fòma ki pa valab."_s);
        // An unknown key gives an empty text, not an error.
        QCOMPARE(haitian().text(u"noSuchKey"_s), QString());
    }
};

#include "tst_l10n_toolkit.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestL10nToolkit)
