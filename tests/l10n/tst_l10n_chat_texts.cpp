/*
 * Checks which chat text class a language tag leads to, which keys the regional variants replace,
 * and what the finished sentences look like. Tags go through LocaleId::parse() and then the lookup
 * or its delegate, while the variant checks bypass both and compare the stored tables key by key.
 * Most tests come as a _data() function that fills rows and a body that runs once for each row.
 * The expected texts are written out in full, so a change of wording in the tables has to be
 * repeated here.
 */
#include "kernel/errors.h"
#include "ql_localization/lookup_l10n.h"
#include "ql_secure_messaging/l10n/lookup_ql_chat_l10n.h"

#include <QSet>
#include <QTest>

#include <typeinfo>

namespace QL_FILE_SCOPE {

using namespace ql;
using namespace Qt::StringLiterals;

namespace {

// Takes a tag with hyphens, such as "en-GB". An unsupported tag throws from the lookup, so this
// never returns null for one.
std::unique_ptr<QLChatL10n> chatFor(const QString& tag)
{
    return lookupQLChatL10n(LocaleId::parse(tag));
}

// The keys whose stored texts differ between two locales' tables.
QSet<QString> differingKeys(const QString& a, const QString& b)
{
    // Tables are found by locale name with an underscore, such as "en_GB", not by tag. Both names
    // must have a table, as the pointers are used unchecked.
    const l10n::LocaleTable* first = chat_l10n::tableFor(a);
    const l10n::LocaleTable* second = chat_l10n::tableFor(b);
    QSet<QString> keys;
    for (int key = 0; key < QLChatL10n::keyCount; ++key) {
        // Compares texts, not where they come from: a key that a variant takes over from its base
        // reads the same on both sides and is left out.
        if (l10n::text(*first, key) != l10n::text(*second, key))
            keys.insert(QString::fromLatin1(chat_l10n::keyName(key)));
    }
    return keys;
}

// Keys whose text is the same in zh, zh_TW and zh_HK. The literals join into one string, so the
// space at the end of a line is what separates its last word from the next. A misspelt name would
// remove nothing in allKeysBut(), and the expected set would then hold one key too many.
const QStringList kZhSharedKeys =
    QStringLiteral("andAdditionToJoinedMessage appBarPeopleHeader cancel chatHomePageNavigationLabel deactivated "
                   "deactivatedUserAvatar done goToIncidentChatButton joinedChat newChatTitle segmentedButtonChats "
                   "segmentedButtonIncidents tomorrow userCountLabel yesterday you youJoinedChat")
        .split(u' ');

// Builds the expected set as a complement, for variants that replace so many keys that the
// unchanged ones are the shorter list. A newly added key is therefore expected to differ until it
// is listed as shared.
QSet<QString> allKeysBut(const QStringList& shared)
{
    QSet<QString> keys;
    for (int key = 0; key < QLChatL10n::keyCount; ++key)
        keys.insert(QString::fromLatin1(chat_l10n::keyName(key)));
    for (const QString& key : shared)
        keys.remove(key);
    return keys;
}

// Splits a space-separated list of keys. Order and repeated words do not matter in the resulting
// set.
QSet<QString> setOf(const QString& words)
{
    const QStringList list = words.split(u' ', Qt::SkipEmptyParts);
    return {list.begin(), list.end()};
}

} // namespace

class TestChatL10nTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lookup_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("className");
        QTest::newRow("en-US") << "en-US"
                               << "QLChatL10nEn";
        // A country without a class of its own falls back to the language, so Australia gets the
        // plain English class and not the British one.
        QTest::newRow("en-AU") << "en-AU"
                               << "QLChatL10nEn";
        QTest::newRow("en") << "en"
                            << "QLChatL10nEn";
        QTest::newRow("en-GB") << "en-GB"
                               << "QLChatL10nEnGb";
        QTest::newRow("es-MX") << "es-MX"
                               << "QLChatL10nEs";
        QTest::newRow("es-ES") << "es-ES"
                               << "QLChatL10nEs";
        QTest::newRow("es-419") << "es-419"
                                << "QLChatL10nEs419";
        QTest::newRow("fr-BE") << "fr-BE"
                               << "QLChatL10nFr";
        QTest::newRow("fr-CA") << "fr-CA"
                               << "QLChatL10nFrCa";
        // Portugal is served by the base class; Brazil is the variant.
        QTest::newRow("pt-PT") << "pt-PT"
                               << "QLChatL10nPt";
        QTest::newRow("pt") << "pt"
                            << "QLChatL10nPt";
        QTest::newRow("pt-BR") << "pt-BR"
                               << "QLChatL10nPtBr";
        QTest::newRow("zh") << "zh"
                            << "QLChatL10nZh";
        QTest::newRow("zh-CN") << "zh-CN"
                               << "QLChatL10nZh";
        QTest::newRow("zh-SG") << "zh-SG"
                               << "QLChatL10nZh";
        // Of the Chinese regions, just HK and TW have classes of their own, so Macau falls back to
        // zh.
        QTest::newRow("zh-MO") << "zh-MO"
                               << "QLChatL10nZh";
        // The script plays no part in the choice. Compare zh-Hant-TW below, which gets its class
        // through the country.
        QTest::newRow("zh-Hant without a country is Simplified") << "zh-Hant"
                                                                 << "QLChatL10nZh";
        QTest::newRow("zh-HK") << "zh-HK"
                               << "QLChatL10nZhHk";
        QTest::newRow("zh-Hant-TW by its country") << "zh-Hant-TW"
                                                   << "QLChatL10nZhTw";
        // iw is the old code for Hebrew, now he. The lookup has to treat both alike, and the same
        // goes for in and id in the next row.
        QTest::newRow("iw is Hebrew") << "iw"
                                      << "QLChatL10nHe";
        QTest::newRow("in is Indonesian") << "in-ID"
                                          << "QLChatL10nId";
        // TP is a withdrawn region code, replaced by TL. Neither names a Chinese variant, so the
        // base class is right.
        QTest::newRow("deprecated region is no variant") << "zh-TP"
                                                         << "QLChatL10nZh";
        QTest::newRow("ar") << "ar-EG"
                            << "QLChatL10nAr";
        QTest::newRow("tl") << "tl"
                            << "QLChatL10nTl";
    }

    // Each locale gets the exact class, and the same locale as the app's own texts.
    void lookup()
    {
        QFETCH(QString, tag);
        QFETCH(QString, className);
        const LocaleId locale = LocaleId::parse(tag);
        QVERIFY(QLChatL10nDelegate::isSupported(locale));
        const auto chat = QLChatL10nDelegate::load(locale);
        // Compares the dynamic type by its mangled name in the Itanium C++ ABI, as GCC and Clang
        // produce it: N, the namespace with its length, the class with its length, E. QLChatL10nEn
        // has 12 characters, so the name is "N2ql12QLChatL10nEnE". Renaming the namespace or
        // building with another ABI breaks this line, not the lookup.
        QCOMPARE(QString::fromLatin1(typeid(*chat).name()), QStringLiteral("N2ql%1%2E").arg(className.size()).arg(className));
        // The two lookups are separate, so without this check the chat could speak another variant
        // than the rest of the app.
        QCOMPARE(chat->localeName(), lookupL10n(locale)->localeName());
    }

    void variantsReplaceOnlyTheirKeys_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QSet<QString>>("keys");
        // Has to be the exact set: a replaced key missing here fails the test just as a listed key
        // that equals the base does.
        QTest::newRow("en_GB") << "en_GB"
                               << "en" << setOf(u"deactivated deactivatedUser participantsHeader"_s);
        QTest::newRow("es_419") << "es_419"
                                << "es" << setOf(u"errorNoDeviceConnectivity"_s);
        QTest::newRow("fr_CA") << "fr_CA"
                               << "fr"
                               << setOf(u"awayMessage chatAwayMessageLabel chatAwayToggleLabel deactivated deactivatedUser "
                                        "errorSomethingWentWrong fetchingChat groupInformation newChatTitle newSecureMessage "
                                        "participantsHeader readReceipts you"_s);
        QTest::newRow("pt_BR")
            << "pt_BR"
            << "pt"
            << setOf(u"addParticipantsTitle chatAwayToggleLabel deactivated deactivatedUser delete "
                     "errorNoDeviceConnectivity errorNoInternetConnection fetchingChat joinedChat newSecureMessage "
                     "participantsHeader segmentedButtonChats you"_s);
        QTest::newRow("zh_TW") << "zh_TW"
                               << "zh" << allKeysBut(kZhSharedKeys);
        // Same set as for zh_TW, since both variants share the same keys with zh. Whether the two
        // agree with each other is left to the next row.
        QTest::newRow("zh_HK") << "zh_HK"
                               << "zh" << allKeysBut(kZhSharedKeys);
        QTest::newRow("zh_HK against zh_TW") << "zh_HK"
                                             << "zh_TW" << setOf(u"errorNoInternetConnection"_s);
    }

    void variantsReplaceOnlyTheirKeys()
    {
        QFETCH(QString, variant);
        QFETCH(QString, base);
        QFETCH(QSet<QString>, keys);
        QCOMPARE(differingKeys(variant, base), keys);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // The texts are produced here, while the rows are filled, and stored as strings. The
        // objects may therefore go away at the end of this function, before texts() runs.
        const auto en = chatFor(u"en"_s);
        const auto enGb = chatFor(u"en-GB"_s);
        const auto de = chatFor(u"de"_s);
        const auto ja = chatFor(u"ja"_s);
        QTest::newRow("en_GB participants") << enGb->participantsHeader() << u"Participants"_s;
        QTest::newRow("en_GB deactivated") << enGb->deactivated() << u"deactivated"_s;
        QTest::newRow("en_GB deactivated user") << enGb->deactivatedUser() << u"Deactivated User"_s;
        QTest::newRow("en_GB keeps the English rest") << enGb->leaveChat() << u"Leave chat"_s;
        QTest::newRow("en participants in capitals") << en->participantsHeader() << u"PARTICIPANTS"_s;
        QTest::newRow("zh") << chatFor(u"zh"_s)->errorNoInternetConnection() << u"无网络连接"_s;
        QTest::newRow("zh-CN") << chatFor(u"zh-CN"_s)->errorNoInternetConnection() << u"无网络连接"_s;
        QTest::newRow("zh-HK") << chatFor(u"zh-HK"_s)->errorNoInternetConnection() << u"無網絡連接"_s;
        QTest::newRow("zh-TW") << chatFor(u"zh-TW"_s)->errorNoInternetConnection() << u"無網路連線"_s;
        QTest::newRow("es-419 own text") << chatFor(u"es-419"_s)->errorNoDeviceConnectivity()
                                         << u"Verifica la conectividad de tu red."_s;
        // Compared with the es text instead of a literal, so the row tests the fallback and stays
        // valid when the Spanish wording changes.
        QTest::newRow("es-419 takes es for the rest") << chatFor(u"es-419"_s)->leaveChat() << chatFor(u"es"_s)->leaveChat();
        QTest::newRow("ar avatar") << chatFor(u"ar"_s)->deactivatedUserAvatar() << u"د/أ"_s;
        QTest::newRow("de avatar") << de->deactivatedUserAvatar() << u"D/U"_s;
        // The key is "delete", a C++ keyword, hence the underscore in the method name.
        QTest::newRow("delete key") << en->delete_() << u"Delete"_s;
        // Formatting: digits without grouping, values inserted as given.
        QTest::newRow("select up to, any argument") << en->selectUpToXPeople(5) << u"Select up to 99 people."_s;
        // The argument has no effect on the sentence: 0, 5, 12 and 50 all give 99.
        QTest::newRow("select up to, zero") << en->selectUpToXPeople(0) << u"Select up to 99 people."_s;
        QTest::newRow("de select up to") << de->selectUpToXPeople(12) << u"Wählen Sie bis zu 99 Personen aus."_s;
        QTest::newRow("ja select up to") << ja->selectUpToXPeople(50) << u"99 人まで選択してください。"_s;
        QTest::newRow("count label 0") << en->userCountLabel(0, 99) << u"0/99"_s;
        // The first number is the argument, the second is fixed: 7 and 50 give 7/99, not 7/50.
        QTest::newRow("count label ignores its maximum") << en->userCountLabel(7, 50) << u"7/99"_s;
        // Arabic gets the digits 0 to 9 too, not Arabic-Indic ones.
        QTest::newRow("count label in ar") << chatFor(u"ar"_s)->userCountLabel(12, 3) << u"12/99"_s;
        // Unlike the count label, this text shows both of its arguments.
        QTest::newRow("delivered") << en->deliveredX(3, 5) << u"Delivered 3/5"_s;
        QTest::newRow("read") << en->readX(0, 5) << u"Read 0/5"_s;
        // There is no plural rule, so 1 takes the same word as 1200.
        QTest::newRow("people, no singular") << en->appBarPeopleHeader(1) << u"1 People"_s;
        QTest::newRow("people, no grouping") << en->appBarPeopleHeader(1200) << u"1200 People"_s;
        // A number formatted for German would read 1.200; the digits go in without a separator.
        QTest::newRow("de people, no grouping") << de->appBarPeopleHeader(1200) << u"1200 Personen"_s;
        QTest::newRow("ja time first") << ja->readAtX(u"10:05"_s) << u"10:05 に読まれました"_s;
        QTest::newRow("de names inside") << de->chatWithX(u"Ann,Bob"_s) << u"Mit Ann,Bob chatten"_s;
        // The comma belongs to the second value, which is a ready-made list of names. The method
        // does not split or join names.
        QTest::newRow("two names in order") << en->xInvitedXToTheChat(u"Ann"_s, u"Bob, Cy"_s)
                                            << u"Ann invited Bob, Cy to the chat."_s;
        // The value brings its own spaces, so two stand before Ann and one is left at the end.
        QTest::newRow("nothing trimmed") << en->chatWithX(u" Ann "_s) << u"Chat with  Ann "_s;
        // A value that looks like a placeholder stays as it is: inserted text is not searched
        // again, and markup is passed on unchanged. Whoever displays the result has to choose the
        // text format accordingly.
        QTest::newRow("nothing escaped, values not searched")
            << en->joinedChat(u"<b>{name}</b> & co"_s) << u"<b>{name}</b> & co has joined the chat."_s;
        // The sentence starts with a word of its own, so the first value is not at the front, yet
        // Ann still comes before Ops.
        QTest::newRow("tl opens with text") << chatFor(u"tl"_s)->changedNameToX(u"Ann"_s, u"Ops"_s)
                                            << u"Binago ni Ann ang pangalan ng chat sa: Ops"_s;
    }

    void texts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void isSupported_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("supported");
        QTest::newRow("pl") << "pl" << false;
        QTest::newRow("pl-PL") << "pl-PL" << false;
        QTest::newRow("nb-NO") << "nb-NO" << false;
        QTest::newRow("en") << "en" << true;
        QTest::newRow("en with an unsupported country") << "en-ZA" << true;
        // Support depends on the language alone; the country is not checked.
        QTest::newRow("en with a made-up country") << "en-ZZ" << true;
        // The old code counts as supported because it stands for Hebrew, in line with the iw row
        // of lookup_data().
        QTest::newRow("iw") << "iw" << true;
    }

    void isSupported()
    {
        QFETCH(QString, tag);
        QFETCH(bool, supported);
        QCOMPARE(QLChatL10nDelegate::isSupported(LocaleId::parse(tag)), supported);
    }

    void unsupported_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("name");
        QTest::newRow("pl") << "pl"
                            << "pl";
        // The message names the locale with underscores and keeps its script and country, although
        // the tag was written with hyphens.
        QTest::newRow("with script and country") << "sr-Latn-RS"
                                                 << "sr_Latn_RS";
        // Both parts are replaced before the message is built: mo becomes ro and BU becomes MM.
        QTest::newRow("deprecated codes replaced") << "mo-BU"
                                                   << "ro_MM";
    }

    void unsupported()
    {
        QFETCH(QString, tag);
        QFETCH(QString, name);
        // Caught by hand because the message is checked as well as the type. An exception of
        // another type is not caught here and so does not pass as the expected one.
        try {
            lookupQLChatL10n(LocaleId::parse(tag));
            // Reached only if the lookup returns; without it a lookup that wrongly succeeds would
            // let the test pass.
            QFAIL("lookup of an unsupported locale succeeded");
        } catch (const UnsupportedError& error) {
            // The whole message is compared, so a change in its wording must be made in both
            // places. Just the locale name varies from row to row.
            QCOMPARE(QString::fromUtf8(error.what()),
                     u"QLChatL10n.delegate failed to load unsupported locale \""_s + name
                         + u"\". This is likely an issue with the localizations generation tool. Please report it "
                           "with a small sample application that shows the problem and the configuration of the "
                           "text-table generator that was used."_s);
        }
    }
};

#include "tst_l10n_chat_texts.moc"

} // namespace QL_FILE_SCOPE

// Nothing here draws or loads QML, so a core application is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestChatL10nTexts)
