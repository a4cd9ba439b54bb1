/*
 * Checks how a language choice moves from a key-value store through Language to Localization and
 * the name and date texts built on it. Language keeps the choice, writes its tag to the store and
 * sets the process-wide default formatting locale, which QLocale() then reflects. Localization
 * takes that choice first and falls back to the system's list. Each test builds its own store, so
 * the formatting locale is the state the tests share, and it has to be cleared before each of
 * them.
 */
#include "ql_localization/l10n_date_texts.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/language_util.h"
#include "ql_localization/localization.h"
#include "ql_localization/lookup_l10n.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace ql;
using namespace Qt::StringLiterals;

namespace {

/// A store whose writes fail, as a box that cannot write would.
class FailingStore final : public LanguageStore {
public:
    // Nothing is read back from this store: the caller gets its own default again, whatever was
    // put.
    QString getString(QString, QString defaultValue) override { return defaultValue; }
    QCoro::Task<void> putString(QString, QString) override
    {
        throw std::runtime_error("disk full");
        // Never reached, but its presence makes the body a coroutine, so the exception is kept in
        // the returned task and surfaces when that task is awaited. Without it the throw would
        // leave the call itself.
        co_return;
    }
    QCoro::Task<void> remove(QString) override { co_return; }
};

} // namespace

class TestL10nLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. Without it a locale set by
    // one test would leak into the next, and those that expect en_US would depend on their order.
    void init() { setDefaultFormattingLocale(std::nullopt); }

    void choiceIsStoredAndSurvivesARestart()
    {
        MemoryLanguageStore store;
        {
            // The inner scope ends this Language before the second one is built, so the store is
            // the only thing that can carry the choice across.
            Language language(store);
            QVERIFY(!language.state());
            QSignalSpy changed(&language, &Language::stateChanged);
            language.switchLocale(LocaleId::parse(u"en-GB"_s));
            QCOMPARE(changed.count(), 1);
            QCOMPARE(store.getString(Language::storageKey), u"en-GB"_s);
            // The same choice has two spellings: the store holds the hyphenated tag en-GB, the
            // formatting locale uses the underscore form en_GB.
            QCOMPARE(defaultFormattingLocale(), u"en_GB"_s);
            QCOMPARE(QLocale().name(), u"en_GB"_s);
        }
        setDefaultFormattingLocale(std::nullopt); // a new run starts unset
        Language restarted(store);
        QVERIFY(restarted.state());
        QCOMPARE(restarted.state()->tag(), u"en-GB"_s);
        // Reading a stored choice restores the state but leaves the formatting locale unset, which
        // reads as en_US; in the first half it was switchLocale that set it.
        QCOMPARE(defaultFormattingLocale(), u"en_US"_s);
        // The system list asks for German, so en_GB can only come from the restored choice.
        Localization localization(restarted, {u"de-DE"_s});
        QCOMPARE(localization.localeName(), u"en_GB"_s);
    }

    void formattingLocaleIsSetWhenTheChangeIsAnnounced_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("formatting");
        QTest::newRow("a variant") << "en-GB"
                                   << "en_GB";
        QTest::newRow("a language") << "fr"
                                    << "fr";
        // An empty tag stands for std::nullopt, that is, no explicit choice; the test function
        // does the conversion.
        QTest::newRow("following the system") << ""
                                              << "en_US";
    }

    // Pages rebuild on the change; what they format without naming a locale must already follow it.
    void formattingLocaleIsSetWhenTheChangeIsAnnounced()
    {
        QFETCH(QString, tag);
        QFETCH(QString, formatting);
        // Starts from a locale that no row expects, so a switch that left the formatting locale
        // alone could not pass.
        setDefaultFormattingLocale(u"de"_s);
        MemoryLanguageStore store;
        Language language(store);
        QString seen;
        // Captures the default at the moment of the signal; a check after switchLocale returns
        // could not tell whether it was set before or after the announcement. Both sides go
        // through QLocale because it fills in a territory: "fr" is compared as fr_FR.
        connect(&language, &Language::stateChanged, this, [&] { seen = QLocale().name().section(u'_', 0, 1); });
        language.switchLocale(tag.isEmpty() ? std::nullopt : std::optional(LocaleId::parse(tag)));
        QCOMPARE(seen, QLocale(formatting).name().section(u'_', 0, 1));
        QCOMPARE(defaultFormattingLocale(), formatting);
    }

    void latinAmericanSpanishReadsBack()
    {
        MemoryLanguageStore store;
        // One temporary Language writes and another reads, so the numeric region 419 has to
        // survive the trip through the stored text.
        Language(store).switchLocale(LocaleId::parse(u"es-419"_s));
        QCOMPARE(store.getString(Language::storageKey), u"es-419"_s);
        const auto locale = Language(store).loadLocale();
        QVERIFY(locale);
        QCOMPARE(locale->language, u"es"_s);
        QCOMPARE(locale->country, u"419"_s);
    }

    void deprecatedCodesAreStoredByTheirPreferredValues()
    {
        MemoryLanguageStore store;
        Language language(store);
        // Built from its fields, so parse has no part in turning iw into he. The stored tag, the
        // formatting locale and the state must all show the replaced code.
        language.switchLocale(LocaleId {u"iw"_s, {}, u"IL"_s});
        QCOMPARE(store.getString(Language::storageKey), u"he-IL"_s);
        QCOMPARE(defaultFormattingLocale(), u"he_IL"_s);
        QCOMPARE(language.state()->language, u"he"_s);
    }

    void followingTheSystemRemovesTheChoice()
    {
        MemoryLanguageStore store;
        Language language(store);
        language.switchLocale(LocaleId::parse(u"fr"_s));
        QVERIFY(store.contains(Language::storageKey));
        language.switchLocale(std::nullopt);
        // Following the system is recorded by the absence of the key, not by an empty value.
        QVERIFY(!store.contains(Language::storageKey));
        QCOMPARE(defaultFormattingLocale(), u"en_US"_s);
        QVERIFY(!Language(store).state());
    }

    // The exception from putString must not escape switchLocale, and the new choice stays in force
    // for this run although it was not saved.
    void failedWriteKeepsTheChoice()
    {
        FailingStore store;
        Language language(store);
        language.switchLocale(LocaleId::parse(u"de"_s));
        QVERIFY(language.state());
        QCOMPARE(language.state()->tag(), u"de"_s);
    }

    void systemLocaleWhileFollowingTheSystem()
    {
        MemoryLanguageStore store;
        Language language(store);
        // nb-NO has no texts, so the second preference decides.
        Localization localization(language, {u"nb-NO"_s, u"fr-CA"_s});
        QCOMPARE(localization.localeName(), u"fr_CA"_s);
        QSignalSpy changed(&localization, &Localization::l10nChanged);
        localization.setSystemLocales({u"iw-IL"_s});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(localization.localeName(), u"he"_s);
        QCOMPARE(localization.layoutDirection(), Qt::RightToLeft);
        localization.switchLocale(u"nb-NO"_s); // not one of the 32: ignored
        // An empty string means that no language has been picked, so the ignored switch left the
        // state as it was.
        QCOMPARE(localization.selectedLanguage(), QString());
    }

    void storedUnsupportedTagFollowsTheSystem()
    {
        MemoryLanguageStore store;
        // Writes past Language to plant a tag that has no texts. Waiting makes sure the write is
        // done before the constructor below reads the store.
        QCoro::waitFor(store.putString(Language::storageKey, u"nb-NO"_s));
        Language language(store);
        Localization localization(language, {u"de"_s});
        QCOMPARE(localization.localeName(), u"de"_s);
    }

    void names_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("translated");
        QTest::addColumn<QString>("native");
        QTest::newRow("en") << "en"
                            << "English (US)"
                            << "English";
        QTest::newRow("fi") << "fi"
                            << "Finnish"
                            << "Suomalainen";
        QTest::newRow("tr") << "tr"
                            << "Turkish"
                            << "Türk";
        QTest::newRow("zh-HK") << "zh-HK"
                               << "Chinese (Hong Kong)"
                               << "香港中文";
        QTest::newRow("es-419") << "es-419"
                                << "Spanish (LA)"
                                << "Español (Latinoamericano)";
    }

    void names()
    {
        QFETCH(QString, tag);
        QFETCH(QString, translated);
        QFETCH(QString, native);
        const auto en = lookupL10n(LocaleId::parse(u"en"_s));
        QCOMPARE(LanguageUtil::languageCodeToTranslatedLanguage(tag, *en), translated);
        // The native name is optional; a missing one becomes an empty string, which no row
        // expects, so it fails as a plain mismatch.
        QCOMPARE(LanguageUtil::languageCodeToNativeLanguage(tag).value_or(QString()), native);
    }

    void namesOfEveryLocaleAndUnknownTags()
    {
        const auto en = lookupL10n(LocaleId::parse(u"en"_s));
        for (const QString& tag : supportedLocaleTags()) {
            QVERIFY2(!LanguageUtil::languageCodeToTranslatedLanguage(tag, *en).isEmpty(), qPrintable(tag));
            QVERIFY2(LanguageUtil::languageCodeToNativeLanguage(tag), qPrintable(tag));
        }
        // An unknown tag is reported in two ways: an empty string for the translated name, an
        // empty optional for the native one.
        QCOMPARE(LanguageUtil::languageCodeToTranslatedLanguage(u"nb"_s, *en), QString());
        QVERIFY(!LanguageUtil::languageCodeToNativeLanguage(u"nb"_s));
    }

    void dateTextsFollowTheCurrentTexts()
    {
        MemoryLanguageStore store;
        Language language(store);
        // Held by pointer so that the test can destroy it while the date texts, which were given
        // only its address, live on.
        auto localization = std::make_unique<Localization>(language, QStringList {u"en"_s});
        const L10nDateTexts texts(localization.get());
        QCOMPARE(texts.timeAgoDays(1), u"1 day ago"_s);
        QCOMPARE(texts.timeAgoHours(3), u"3 hours ago"_s);
        QCOMPARE(texts.timeDuration(0, 45), u"0 hr 45 min"_s);
        localization->switchLocale(u"zh-TW"_s);
        // The expected text is fetched after the switch, so a table remembered when the date texts
        // were built would show up as a mismatch.
        QCOMPARE(texts.timeUnknown(), localization->l10n()->timeUnknown());
        localization.reset(); // gone: English, never a dangling object
        QCOMPARE(texts.timeAgoJustNow(), u"just now"_s);
    }

    void translatedNameComesFromTheShownTable()
    {
        const auto zhTw = lookupL10n(LocaleId::parse(u"zh-TW"_s));
        // The name must come from the table passed in: Korean is named in Traditional Chinese here
        // although no Language or Localization exists.
        QCOMPARE(LanguageUtil::languageCodeToTranslatedLanguage(u"ko"_s, *zhTw), zhTw->ko());
    }
};

#include "tst_l10n_language.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestL10nLanguage)
