/*
 * Tests the country list from two sides: the list the program carries, loaded through its
 * provider, and small JSON texts handed straight to ql::parseCountries. The reader's tests pin
 * where a code comes from, the order of the result and which exception a bad text raises. A last
 * test takes one CountryModel to JSON and back. The tests share no state, so none depends on
 * another having run.
 */
#include "core/http_client/country_list.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "kit/task_outcome.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::CountryModel;

class TestCountryList : public QObject {
    Q_OBJECT

private slots:
    void carriedListIsSortedAndComplete()
    {
        ql::ProviderContainer container;
        const QList<CountryModel> countries = ql::test::run(container.future(ql::loadCountryModelListProvider));
        QVERIFY(countries.size() > 200);
        const QRegularExpression code(u"^[a-z]{2}$"_s);
        const QRegularExpression digits(u"^[1-9][0-9]{0,3}$"_s);
        for (qsizetype i = 0; i < countries.size(); ++i) {
            const CountryModel& country = countries[i];
            QVERIFY2(code.match(country.code).hasMatch(), qPrintable(country.code));
            QVERIFY2(digits.match(country.phone).hasMatch(), qPrintable(country.code + u' ' + country.phone));
            QVERIFY(!country.name.isEmpty() && !country.native.isEmpty());
            // QString's comparison goes by UTF-16 code units, not by locale, so a name starting
            // with "Å" belongs after one starting with "Z". Equal neighbours pass.
            if (i > 0)
                QVERIFY2(countries[i - 1].name <= country.name, qPrintable(country.name));
        }
        const auto find = [&](const QString& wanted) {
            return *std::find_if(countries.begin(), countries.end(), [&](const CountryModel& c) { return c.code == wanted; });
        };
        // The braces fill name, native, code and phone in that order. All four are strings, so a
        // swapped pair would still compile.
        QCOMPARE(find(u"us"_s), (CountryModel {u"United States"_s, u"United States"_s, u"us"_s, u"1"_s}));
        QCOMPARE(find(u"de"_s), (CountryModel {u"Germany"_s, u"Deutschland"_s, u"de"_s, u"49"_s}));
        QCOMPARE(find(u"gb"_s).phone, u"44"_s);
    }

    void readerTakesTheKeyAsCode()
    {
        // The keys are lower-cased into codes, while the inner "code" of "xx" and the unknown
        // "flag" are ignored. The names are chosen to prove a sort by name: by code, "aa" (Zb)
        // would come before "ab" (Ab).
        const auto countries =
            ql::parseCountries("{\"ZZ\":{\"name\":\"Zed\",\"native\":\"Zee\",\"phone\":\"999\",\"code\":\"xx\",\"flag\":1},"
                               "\"AB\":{\"name\":\"Ab\",\"native\":\"Ab\",\"phone\":\"7\"},"
                               "\"aa\":{\"name\":\"Zb\",\"native\":\"Zb\",\"phone\":\"8\"}}");
        QCOMPARE(countries.size(), 3);
        QCOMPARE(countries[0], (CountryModel {u"Ab"_s, u"Ab"_s, u"ab"_s, u"7"_s}));
        QCOMPARE(countries[1], (CountryModel {u"Zb"_s, u"Zb"_s, u"aa"_s, u"8"_s}));
        QCOMPARE(countries[2], (CountryModel {u"Zed"_s, u"Zee"_s, u"zz"_s, u"999"_s}));
    }

    void unreadableListsFail_data()
    {
        QTest::addColumn<QByteArray>("json");
        // True where the text is not JSON at all (FormatException), false where it parses but has
        // the wrong shape (TypeError).
        QTest::addColumn<bool>("formatError");
        QTest::newRow("not json") << QByteArray("{") << true;
        QTest::newRow("not an object") << QByteArray("[]") << false;
        QTest::newRow("value not an object") << QByteArray("{\"AB\":\"Ab\"}") << false;
        QTest::newRow("phone as a number") << QByteArray("{\"AB\":{\"name\":\"Ab\",\"native\":\"Ab\",\"phone\":7}}") << false;
        QTest::newRow("native missing") << QByteArray("{\"AB\":{\"name\":\"Ab\",\"phone\":\"7\"}}") << false;
    }

    void unreadableListsFail()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, formatError);
        if (formatError)
            QVERIFY_THROWS_EXCEPTION(ql::FormatException, ql::parseCountries(json));
        else
            QVERIFY_THROWS_EXCEPTION(ql::TypeError, ql::parseCountries(json));
    }

    void countryModelJson()
    {
        const CountryModel country {u"Côte d'Ivoire"_s, u"Côte d’Ivoire"_s, u"ci"_s, u"225"_s};
        QCOMPARE(QByteArray::fromStdString(country.toJson().dump()),
                 QByteArray("{\"name\":\"Côte d'Ivoire\",\"native\":\"Côte d’Ivoire\",\"code\":\"ci\",\"phone\":\"225\"}"));
        QCOMPARE(CountryModel::fromJson(country.toJson()), country);
        QCOMPARE(qHash(CountryModel::fromJson(country.toJson())), qHash(country));
        QVERIFY_THROWS_EXCEPTION(ql::TypeError, CountryModel::fromJson(ql::json::Json::parse("{\"name\":null}")));
    }
};

#include "tst_country_list.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestCountryList)
