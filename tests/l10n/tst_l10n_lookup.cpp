/*
 * Checks the path from a tag to a table of texts: LocaleId::parse splits and normalises the tag,
 * isSupportedLocale and lookupL10n match it by language and country, and resolveLocale picks one
 * supported locale from an ordered list of preferences. Deprecated codes are replaced on the way,
 * both in parsing and in the lookup itself. An unsupported locale makes the lookup throw, while
 * resolution falls back to English. The tests are tables of rows, each fed to a function of the
 * same name without the _data suffix.
 */
#include "kernel/errors.h"
#include "ql_localization/lookup_l10n.h"

#include <QTest>

#include <typeinfo>

namespace QL_FILE_SCOPE {

using namespace ql;
using namespace Qt::StringLiterals;

class TestL10nLookup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a tag, the name its table reports and the C++ class that holds it. A country
    // without a table of its own falls back to its language, and both '-' and '_' are accepted as
    // separators.
    void lookup_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("className");
        QTest::newRow("iw is Hebrew") << "iw"
                                      << "he"
                                      << "ql::L10nHe";
        QTest::newRow("iw with a country") << "iw-IL"
                                           << "he"
                                           << "ql::L10nHe";
        QTest::newRow("in is Indonesian") << "in"
                                          << "id"
                                          << "ql::L10nId";
        QTest::newRow("en-GB") << "en-GB"
                               << "en_GB"
                               << "ql::L10nEnGb";
        QTest::newRow("en_GB spelling") << "en_GB"
                                        << "en_GB"
                                        << "ql::L10nEnGb";
        QTest::newRow("en-US") << "en-US"
                               << "en"
                               << "ql::L10nEn";
        // There is no table for Mexico, so the country is dropped: es-MX gives es, while es-419
        // below has its own.
        QTest::newRow("es-MX") << "es-MX"
                               << "es"
                               << "ql::L10nEs";
        QTest::newRow("es-419") << "es-419"
                                << "es_419"
                                << "ql::L10nEs419";
        QTest::newRow("fr-CA") << "fr-CA"
                               << "fr_CA"
                               << "ql::L10nFrCa";
        QTest::newRow("fr-BE") << "fr-BE"
                               << "fr"
                               << "ql::L10nFr";
        QTest::newRow("pt-PT") << "pt-PT"
                               << "pt"
                               << "ql::L10nPt";
        QTest::newRow("pt-BR") << "pt-BR"
                               << "pt_BR"
                               << "ql::L10nPtBr";
        // The country decides, not the script: zh-Hant-TW reaches zh_TW through TW, while zh-Hant
        // alone has no country to match and ends at plain zh.
        QTest::newRow("zh-Hant-TW by its country") << "zh-Hant-TW"
                                                   << "zh_TW"
                                                   << "ql::L10nZhTw";
        QTest::newRow("zh-Hant without a country") << "zh-Hant"
                                                   << "zh"
                                                   << "ql::L10nZh";
        QTest::newRow("zh-Hans-CN") << "zh-Hans-CN"
                                    << "zh"
                                    << "ql::L10nZh";
        QTest::newRow("zh-MO") << "zh-MO"
                               << "zh"
                               << "ql::L10nZh";
        QTest::newRow("zh-HK") << "zh-HK"
                               << "zh_HK"
                               << "ql::L10nZhHk";
        QTest::newRow("ht") << "ht"
                            << "ht"
                            << "ql::L10nHt";
        QTest::newRow("deprecated region TP") << "pt-TP"
                                              << "pt"
                                              << "ql::L10nPt";
    }

    void lookup()
    {
        QFETCH(QString, tag);
        QFETCH(QString, localeName);
        QFETCH(QString, className);
        const LocaleId locale = LocaleId::parse(tag);
        QVERIFY(isSupportedLocale(locale));
        const auto l10n = lookupL10n(locale);
        QCOMPARE(l10n->localeName(), localeName);
        // The meta-object gives the base class ql::L10n for each row, so it cannot tell the tables
        // apart; the typeid comparison below does that.
        QCOMPARE(QString::fromLatin1(l10n->metaObject()->className()), QStringLiteral("ql::L10n"));
        // Itanium mangling of ql::<class>: the exact class, not just one whose name starts alike.
        const QString name = className.mid(4);
        // For ql::L10nHe, mid(4) leaves L10nHe, six characters long, so the expected name is
        // N2ql6L10nHeE. The length in front keeps L10nEn from passing for L10nEnGb. This holds
        // only with compilers that follow the Itanium ABI.
        QCOMPARE(QString::fromLatin1(typeid(*l10n).name()), QStringLiteral("N2ql%1%2E").arg(name.size()).arg(name));
    }

    // The tag's fields: a language of 2-8 letters, then an optional script and an optional region, each
    // after '-' or '_', then anything after a further separator; one line (a final line feed allowed).
    void parsedFields_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("fields"); // language/script/country; empty: no locale

        // A field counts only if a separator, the end or one final line feed follows it. In
        // en-US.UTF-8 a dot follows US, so US is not taken as a region and becomes part of the
        // ignored rest, leaving en. In en.US the dot follows the language itself, so the whole tag
        // is refused. Case is normalised per field: zh-hANT-tw gives zh, Hant and TW. Regions are
        // two letters or three digits, which is why USA, 12 and 1234 are dropped.
        const QList<std::pair<QString, QString>> rows {
            {u"en"_s, u"en//"_s},
            {u"EN_gb"_s, u"en//GB"_s},
            {u"zh-hANT-tw"_s, u"zh/Hant/TW"_s},
            {u"es-419"_s, u"es//419"_s},
            {u"sr_Latn"_s, u"sr/Latn/"_s},
            {u"en-US-POSIX"_s, u"en//US"_s},
            {u"en-US.UTF-8"_s, u"en//"_s},
            {u"de_DE-x-private"_s, u"de//DE"_s},
            {u"english-US"_s, u"english//US"_s},
            {u"abcdefgh"_s, u"abcdefgh//"_s},
            {u"abcdefghi"_s, u""_s},
            {u"e"_s, u""_s},
            {u""_s, u""_s},
            {u"en-"_s, u"en//"_s},
            {u"en--US"_s, u"en//"_s},
            {u"en-Latnx"_s, u"en//"_s},
            {u"en-Latn-USA"_s, u"en/Latn/"_s},
            {u"en-USA"_s, u"en//"_s},
            {u"en-12"_s, u"en//"_s},
            {u"en-1234"_s, u"en//"_s},
            {u"en-Latn-"_s, u"en/Latn/"_s},
            {u"en US"_s, u""_s},
            {u"en.US"_s, u""_s},
            {u"1en"_s, u""_s},
            {u"en\n"_s, u"en//"_s},
            {u"en-US\n"_s, u"en//US"_s},
            {u"en-Latn\n"_s, u"en/Latn/"_s},
            {u"en-US-x\n"_s, u"en//US"_s},
            {u"en\nUS"_s, u""_s},
            {u"en-US-x\ny"_s, u""_s},
            {u"en\n\n"_s, u""_s},
            {u"en\r"_s, u""_s},
            {u"\u00e9n-US"_s, u""_s},
            {u"en-\u00c9\u00c9"_s, u"en//"_s},
            {u"in-ID"_s, u"id//ID"_s},
            {u"de-DD"_s, u"de//DE"_s},
        };
        // The tag doubles as the row name, so line feeds and carriage returns are written out as
        // escapes and the empty tag gets a visible label.
        for (const auto& [tag, fields] : rows)
            QTest::newRow(
                qPrintable(tag.isEmpty() ? u"(empty)"_s : QString(tag).replace(u'\n', u"\\n"_s).replace(u'\r', u"\\r"_s)))
                << tag << fields;
    }
    void parsedFields()
    {
        QFETCH(QString, tag);
        QFETCH(QString, fields);
        const LocaleId locale = LocaleId::parse(tag);
        // A refused tag comes back as a locale with an empty language, not as an exception. It is
        // mapped to an empty string here, so it cannot be confused with en//, where only script
        // and country are missing.
        const QString made =
            locale.language.isEmpty() ? QString() : locale.language + u'/' + locale.script + u'/' + locale.country;
        QCOMPARE(made, fields);
    }

    // A locale built field by field (as a stored choice is read back) is normalised by the lookup too.
    void unparsedLocale_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("localeName");
        QTest::newRow("iw with a country") << "iw"
                                           << "IL"
                                           << "he";
        QTest::newRow("in") << "in"
                            << ""
                            << "id";
        // TP is replaced by another region, but no Chinese table exists for that either, so the
        // lookup ends at the plain language.
        QTest::newRow("deprecated region is not a variant") << "zh"
                                                            << "TP"
                                                            << "zh";
    }

    void unparsedLocale()
    {
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(QString, localeName);
        // Skips parse on purpose: the codes reach the lookup still in their deprecated form.
        const LocaleId locale {language, {}, country};
        QVERIFY(isSupportedLocale(locale));
        QCOMPARE(lookupL10n(locale)->localeName(), localeName);
    }

    // Uses a language outside the supported set to show that parse replaces the region whether or
    // not texts exist.
    void deprecatedRegion() { QCOMPARE(LocaleId::parse(QStringLiteral("tet-TP")).country, QStringLiteral("TL")); }

    // The second column is the locale as the error message spells it: joined by underscores, with
    // deprecated codes already replaced. For mo-BU both parts change, giving ro_MM.
    void unsupported_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("textForm");
        QTest::newRow("nb-NO") << "nb-NO"
                               << "nb_NO";
        QTest::newRow("nn-NO") << "nn-NO"
                               << "nn_NO";
        QTest::newRow("fil-PH") << "fil-PH"
                                << "fil_PH";
        // The script has no say in choosing a table, but it must still appear in the message.
        QTest::newRow("script kept in the text form") << "sr-Latn-RS"
                                                      << "sr_Latn_RS";
        QTest::newRow("deprecated three-letter code drw") << "drw-AF"
                                                          << "prs_AF";
        QTest::newRow("deprecated three-letter code tnf") << "tnf"
                                                          << "prs";
        QTest::newRow("deprecated three-letter code drh") << "drh"
                                                          << "khk";
        QTest::newRow("first of the three-letter codes") << "aam"
                                                         << "aas";
        // XX is no deprecated region, so it passes through unchanged while the language is
        // replaced.
        QTest::newRow("last of the three-letter codes") << "yuu-XX"
                                                        << "yug_XX";
        QTest::newRow("deprecated ji") << "ji"
                                       << "yi";
        QTest::newRow("deprecated mo with a deprecated region") << "mo-BU"
                                                                << "ro_MM";
    }

    void unsupported()
    {
        QFETCH(QString, tag);
        QFETCH(QString, textForm);
        const LocaleId locale = LocaleId::parse(tag);
        QVERIFY(!isSupportedLocale(locale));
        try {
            lookupL10n(locale);
            // Reached only if the lookup returns instead of throwing; without it such a lookup
            // would let the test pass unnoticed.
            QFAIL("lookup of an unsupported locale succeeded");
        } catch (const UnsupportedError& error) {
            const QString message = QString::fromUtf8(error.what());
            // Only the beginning of the message is fixed here, so text may follow it. On a
            // mismatch the whole message is printed.
            QVERIFY2(message.startsWith(QStringLiteral("L10n.delegate failed to load unsupported locale \"") + textForm
                                        + QStringLiteral("\". This is likely an issue with the localizations "
                                                         "generation tool. ")),
                     qPrintable(message));
        }
    }

    void twoLookupsGiveTwoObjects()
    {
        const auto a = lookupL10n(LocaleId::parse(QStringLiteral("de")));
        const auto b = lookupL10n(LocaleId::parse(QStringLiteral("de")));
        // The caller gets an object of its own from each lookup, not a shared instance; the two
        // agree only in content.
        QVERIFY(a.get() != b.get());
        QCOMPARE(a->settings(), b->settings());
    }

    // An exact match of language and country wins over a match of language alone, but only within
    // limits. A language match is held back while the next preference has the same language: fr-BE
    // then fr-CA gives fr-CA. When the next one is in another language, the held match is taken at
    // once: fr-FR then en-GB gives fr.
    void systemResolution_data()
    {
        QTest::addColumn<QStringList>("preferred");
        QTest::addColumn<QString>("tag");
        QTest::newRow("variant first") << QStringList {u"en-GB"_s, u"de"_s} << "en-GB";
        QTest::newRow("language of a later choice") << QStringList {u"nb-NO"_s, u"de-AT"_s} << "de";
        QTest::newRow("variant beats an earlier language match") << QStringList {u"fr-BE"_s, u"fr-CA"_s} << "fr-CA";
        QTest::newRow("nothing supported falls back to English") << QStringList {u"nb-NO"_s, u"fil"_s} << "en";
        // An empty list is valid input and ends at English, just like a list without any match.
        QTest::newRow("no preferences") << QStringList {} << "en";
        QTest::newRow("first language before a later variant") << QStringList {u"fr-FR"_s, u"en-GB"_s} << "fr";
        QTest::newRow("first language before a later language's variant") << QStringList {u"de-DE"_s, u"pt-BR"_s} << "de";
        QTest::newRow("variant of the first language") << QStringList {u"pt-BR"_s, u"fr"_s} << "pt-BR";
        QTest::newRow("variant alone") << QStringList {u"fr-CA"_s} << "fr-CA";
        QTest::newRow("unknown language and region") << QStringList {u"xx-YY"_s} << "en";
        QTest::newRow("unsupported first, then a language") << QStringList {u"nb-NO"_s, u"fr-FR"_s, u"en-GB"_s} << "fr";
        // en-US matches only by language, and the next entry is English too, so the search goes on
        // and finds en-GB exactly.
        QTest::newRow("same language, its variant later") << QStringList {u"en-US"_s, u"en-GB"_s, u"de"_s} << "en-GB";
        QTest::newRow("script and region") << QStringList {u"zh-Hant-TW"_s} << "zh-TW";
        QTest::newRow("deprecated region") << QStringList {u"iw-IL"_s, u"en-GB"_s} << "he";
        // Country alone is the last resort before English: Cantonese has no table, but HK leads to
        // zh-HK. The next row shows that any supported language in the list comes before this.
        QTest::newRow("region of an unsupported language") << QStringList {u"yue-HK"_s} << "zh-HK";
        QTest::newRow("a supported language beats a region match") << QStringList {u"yue-HK"_s, u"ko"_s} << "ko";
    }

    void systemResolution()
    {
        QFETCH(QStringList, preferred);
        QFETCH(QString, tag);
        // The order of the list is the order of preference, so it has to be kept while converting.
        QList<LocaleId> locales;
        for (const QString& item : preferred)
            locales << LocaleId::parse(item);
        QCOMPARE(resolveLocale(locales).tag(), tag);
    }
};

#include "tst_l10n_lookup.moc"

} // namespace QL_FILE_SCOPE

// Sets up a core application without a GUI, so the tests run without a display. The class name is
// qualified because this line stands outside the namespace.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestL10nLookup)
