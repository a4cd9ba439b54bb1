#include "ql_localization/component_texts.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace ql;
using namespace Qt::StringLiterals;

namespace {

const StandardComponentTexts& haitian()
{
    return *standardComponentTextsDelegate().load(LocaleId::parse(u"ht"_s));
}

const StandardComponentTexts& english()
{
    return *standardComponentTextsDelegate().load(LocaleId::parse(u"en-US"_s));
}

} // namespace

class TestL10nToolkit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void compactDateInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("day.month.year") << "5.3.2024" << QDate(2024, 3, 5);
        QTest::newRow("month/day/year as the hint shows") << "03/05/2024" << QDate();
        QTest::newRow("no such day") << "31.2.2024" << QDate();
        QTest::newRow("trailing text") << "5.3.2024x" << QDate();
    }

    void compactDateInput()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        QCOMPARE(haitian().dateHelpText(), u"mm/jj/aaaa"_s);
        QCOMPARE(haitian().parseCompactDate(typed).value_or(QDate()), expected);
        QVERIFY(!haitian().parseCompactDate(std::nullopt));
    }

    void timeOfDayUsesTheTablesDayPeriod()
    {
        const QTime fivePastNine(9, 5);
        QCOMPARE(haitian().formatTimeOfDay(fivePastNine, false), u"9:05 AM"_s);
        QCOMPARE(haitian().formatTimeOfDay(fivePastNine, true), u"09:05"_s);
        QCOMPARE(haitian().formatTimeOfDay(QTime(0, 30), false), u"12:30 AM"_s);
        QCOMPARE(haitian().formatTimeOfDay(QTime(13, 0), false), u"1:00 PM"_s);
    }

    void haitianCalendar()
    {
        QCOMPARE(haitian().firstDayOfWeekIndex(), 1);
        QCOMPARE(english().firstDayOfWeekIndex(), 0);
        QCOMPARE(haitian().formatFullDate(QDate(2024, 3, 5)), u"madi 5. mas 2024"_s);
        QCOMPARE(haitian().formatCompactDate(QDate(2024, 3, 5)), u"5.3.2024"_s);
        QCOMPARE(haitian().formatMediumDate(QDate(2024, 8, 1)), u"jed. 1. out"_s);
        QCOMPARE(haitian().formatMonthYear(QDate(2024, 7, 1)), u"jiyè 2024"_s);
        QCOMPARE(haitian().narrowWeekdays(), (QStringList {u"D"_s, u"L"_s, u"M"_s, u"M"_s, u"J"_s, u"V"_s, u"S"_s}));
        QCOMPARE(english().formatCompactDate(QDate(2024, 3, 5)), u"3/5/2024"_s);
    }

    void usEnglishTimeHasANarrowNoBreakSpace()
    {
        loadDateIntlDataIfNotLoaded();
        QVERIFY(dateLocaleData(u"en_US"_s)->patterns.value(u"jm"_s).contains(QChar(0x202F)));
    }

    void numbersUseUsSymbols()
    {
        QCOMPARE(haitian().formatDecimal(1234), u"1,234"_s);
        QCOMPARE(haitian().tabLabel(2, 1200), u"Tab 2 nan 1,200"_s);
        QCOMPARE(haitian().scrimOnTapHint(u"Meni"_s), u"Fèmen Meni"_s);
    }

    void characterCounter_data()
    {
        QTest::addColumn<int>("remaining");
        QTest::addColumn<QString>("haitianText");
        QTest::addColumn<QString>("englishText");
        QTest::newRow("none") << 0 << "Pa gen karaktè ki rete"
                              << "No characters remaining";
        QTest::newRow("one") << 1 << "1 karaktè ki rete"
                             << "1 character remaining";
        QTest::newRow("many") << 1500 << "1,500 karaktè ki rete"
                              << "1,500 characters remaining";
    }

    void characterCounter()
    {
        QFETCH(int, remaining);
        QFETCH(QString, haitianText);
        QFETCH(QString, englishText);
        QCOMPARE(haitian().remainingTextFieldCharacterCount(remaining), haitianText);
        QCOMPARE(english().remainingTextFieldCharacterCount(remaining), englishText);
    }

    void delegates()
    {
        auto& standard = standardComponentTextsDelegate();
        QVERIFY(standard.isSupported(LocaleId::parse(u"ht-HT"_s)));
        QVERIFY(standard.isSupported(LocaleId::parse(u"en-GB"_s)));
        QVERIFY(!standard.isSupported(LocaleId::parse(u"fr"_s)));
        QVERIFY(!standard.load(LocaleId::parse(u"fr"_s)));
        QCOMPARE(standard.load(LocaleId::parse(u"ht"_s)), standard.load(LocaleId::parse(u"ht"_s)));
        QCOMPARE(standard.toString(), u"StandardComponentTexts.delegate(2 locales)"_s);
        QVERIFY(!standard.shouldReload());
        QCOMPARE(haitian().okButtonLabel(), u"Dako"_s);
        QCOMPARE(haitian().text(u"expandedHint"_s), haitian().text(u"expansionTileExpandedTapHint"_s));
        const PlatformComponentTexts* platform = platformComponentTextsDelegate().load(LocaleId::parse(u"ht"_s));
        QCOMPARE(platform->selectAllButtonLabel(), u"Chwazi Tout"_s);
        QCOMPARE(haitian().text(u"selectAllButtonLabel"_s), u"Chwazi tout"_s);
        QCOMPARE(basicComponentTextsDelegate().load(LocaleId::parse(u"ht"_s))->textDirection(), Qt::LeftToRight);
    }
};

#include "tst_l10n_toolkit.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestL10nToolkit)
