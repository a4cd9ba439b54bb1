#include "ql_localization/l10n_generated.h"
#include "ql_localization/l10n_support.h"
#include "ql_localization/lookup_l10n.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace ql;
using ql::l10n::PluralForm;

namespace {

// Counts that take the one form when a text has only one and other forms.
bool takesOne(const QString& localeName, qint64 n)
{
    const QString language = localeName.section(u'_', 0, 0);
    if (n == 1)
        return true;
    if (language == u"fr" || language == u"pt" || language == u"hi")
        return n == 0;
    if (language == u"ru")
        return n % 10 == 1 && n % 100 != 11;
    if (language == u"tl") {
        const qint64 last = n % 10;
        return last != 4 && last != 6 && last != 9;
    }
    return false;
}

} // namespace

class TestL10nPlural : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void matchesIcu_data()
    {
        QTest::addColumn<QString>("localeName");
        for (const QString& name : l10n::localeNames()) {
            if (name != u"ht")
                QTest::newRow(qPrintable(name)) << name;
        }
    }

    // The one form is chosen exactly where ICU's category is "one" (after the explicit 0 and 1), and
    // the ICU data agrees with the counts each language is known to treat as singular.
    void matchesIcu()
    {
        QFETCH(QString, localeName);
        for (qint64 n = 0; n <= 1000; ++n) {
            const bool icuOne = l10n::pluralCategory(localeName, n) == u"one";
            const PluralForm withoutZero = l10n::selectPluralForm(localeName, n, false);
            QVERIFY2((withoutZero == PluralForm::One) == (n == 1 || icuOne), qPrintable(QString::number(n)));
            QVERIFY2((withoutZero == PluralForm::One) == takesOne(localeName, n), qPrintable(QString::number(n)));
            const PluralForm withZero = l10n::selectPluralForm(localeName, n, true);
            if (n == 0)
                QCOMPARE(withZero, PluralForm::Zero);
            else
                QCOMPARE(withZero, withoutZero);
        }
    }

    void haitianCreoleIsAlwaysOther()
    {
        for (qint64 n = 0; n <= 1000; ++n) {
            const PluralForm form = l10n::selectPluralForm(u"ht", n, false);
            QCOMPARE(form, n == 1 ? PluralForm::One : PluralForm::Other);
            QCOMPARE(l10n::pluralCategory(u"ht", n), QStringLiteral("other"));
        }
    }

    void categoriesWithoutTextsTakeOther()
    {
        // Arabic 2 is "two", Russian 3 is "few": no text has those forms.
        QCOMPARE(l10n::pluralCategory(u"ar", 2), QStringLiteral("two"));
        QCOMPARE(l10n::selectPluralForm(u"ar", 2, true), PluralForm::Other);
        QCOMPARE(l10n::pluralCategory(u"ru", 3), QStringLiteral("few"));
        QCOMPARE(l10n::selectPluralForm(u"ru", 3, false), PluralForm::Other);
        // Arabic 0 is "zero": the zero form where a key has one.
        QCOMPARE(l10n::selectPluralForm(u"ar", 0, true), PluralForm::Zero);
    }

    void countsAreAsciiDigits_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::newRow("ar") << "ar";
        QTest::newRow("hi") << "hi";
        QTest::newRow("ur") << "ur";
        QTest::newRow("en") << "en";
    }

    void countsAreAsciiDigits()
    {
        QFETCH(QString, tag);
        const auto l10n = lookupL10n(LocaleId::parse(tag));
        QVERIFY(l10n->numSelected(12345).contains(QStringLiteral("12345")));
        QVERIFY(l10n->timeAgoDays(-3).contains(QStringLiteral("-3")));
    }
};

#include "tst_l10n_plural.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestL10nPlural)
