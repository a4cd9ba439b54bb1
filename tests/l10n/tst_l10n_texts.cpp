/*
 * Pins down the exact wording that the lookup gives for a locale: punctuation, blanks, line feeds,
 * plural forms and inserted values. The tables of English, plural and British texts call the text
 * methods while their rows are built, so the matching test functions only compare two finished
 * strings. The remaining tests look texts up directly, to show where a variant has its own wording
 * and where it answers as its base language does. Loops over the supported tags extend a few of
 * these rules to all the locales the library lists.
 */
#include "ql_localization/lookup_l10n.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace ql;
using namespace Qt::StringLiterals;

namespace {

// The caller owns the result. Where a test calls a text method straight on it, the object lives
// until the end of that full expression, so a text must be compared or copied there and no
// reference into the object kept.
std::unique_ptr<L10n> l10nFor(const char* tag)
{
    return lookupL10n(LocaleId::parse(QString::fromLatin1(tag)));
}

} // namespace

class TestL10nTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void english_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        const auto en = l10nFor("en");
        // The special characters are written as escapes, here and below, because a typographic
        // mark and its plain look-alike are hard to tell apart in an editor.
        QTest::newRow("ellipsis U+2026") << en->escortlineRunningTip() << u"Escortline task is running, please wait\u2026"_s;
        QTest::newRow("typographic apostrophe") << en->emergencyLocationTitle() << u"I\u2019m currently in"_s;
        // The apostrophe is the plain one here and the typographic one in the row above. Both are
        // expected as they stand, so making the texts uniform breaks a row.
        QTest::newRow("plain apostrophe") << en->emergencyLocationConfirm() << u"It looks like you're in"_s;
        QTest::newRow("typographic quotes")
            << en->firstTimeMustRegisterPush()
            << u"We couldn\u2019t reach Google to enable push notifications. Try again from \u201cManage Accounts\u201d by turning on \u201cAllow Push Notifications\u201d from your settings."_s;
        QTest::newRow("trademark") << en->migrationWelcome() << u"Welcome to the Quillorane App\u2122!"_s;
        QTest::newRow("typographic apostrophe in a button") << en->migrationLater() << u"No, I\u2019ll migrate later"_s;
        QTest::newRow("ellipsis of the SOS tip") << en->panicRunningTip() << u"SOS task is running, please wait\u2026"_s;
        QTest::newRow("straight single quotes")
            << en->errorSettingsLocationGiveAlwaysPermission() << u"Change to 'Always allow' to opt-in to this feature."_s;
        QTest::newRow("line feed between sentences")
            << en->migrationSettings()
            << u"The Settings within this app will be migrated to the new app.\nThanks for your continued support!"_s;
        // The blank at the end belongs to the text. Trimming the English texts would fail this row
        // and the next one, while British English has no such blank.
        QTest::newRow("trailing blank") << en->conferenceBridgeCode() << u"Access Code: "_s;
        QTest::newRow("trailing blank 2") << en->timezone() << u"Timezone: "_s;
        QTest::newRow("empty line")
            << en->companyCodeAboutContent()
            << u"Your Organization Code will ensure you login to the correct organization.\n\nYou can obtain your Organization Code from your organization's administrator."_s;
        QTest::newRow("line break") << en->helloBody() << u"Welcome to Quillorane\nplease sign in"_s;
        // section() counts from 0, so 2, 2 picks the third line of the explanation. Adding or
        // removing a line above it shifts what this row compares.
        QTest::newRow("two blanks, no blank before parenthesis")
            << en->escortlineExplanation().section(u'\n', 2, 2)
            << u"1. You will create a unique PIN code(containing 4 digits) at the start."_s;
        // A start of -1 picks the last line. If the text ended with a line feed, that section
        // would be empty and the row would fail.
        QTest::newRow("explanation ends with quotes")
            << en->escortlineExplanation().section(u'\n', -1)
            << u"To proceed, please make sure that you \"Always allow\" location access."_s;
        QTest::newRow("line break after the prefix")
            << en->mdmAutomaticLoginFailureBody(u"boom"_s) << u"Our attempt to automatically log in has failed: \nboom"_s;
        QTest::newRow("parameter order") << en->formattedFullName(u"Ada"_s, u"Lovelace"_s) << u"Ada Lovelace"_s;
        QTest::newRow("template then value")
            << en->genericAPIExceptionMessage(en->serviceProviderRequestFailed())
            << u"Something went wrong. Please try again later. error: Unable to retrieve Service Provider information."_s;
        // The hours text brings its own blank: "1 hour " and "1 minute" join to "1 hour 1 minute"
        // without the template adding one.
        QTest::newRow("shift countdown") << en->shiftStarting(en->hours(1), en->minutes(1))
                                         << u"Shift Starts in 1 hour 1 minute"_s;
        // hours(0) is empty, so the sentence goes straight on to the minutes with neither "0
        // hours" nor a double blank.
        QTest::newRow("shift under an hour") << en->shiftEnding(en->hours(0), en->minutes(5)) << u"Shift Ends in 5 minutes"_s;
        // Unlike the shift texts, a duration keeps its hours when they are zero.
        QTest::newRow("duration shows zero hours") << en->timeDuration(0, 45) << u"0 hr 45 min"_s;
        // The whole number 12 is shown as "12.0": a coordinate keeps a fraction digit even when it
        // has no fraction.
        QTest::newRow("real with a fraction part")
            << en->supportDiagnosticsLocation(12, -0.5) << u"Latitude: 12.0, Longitude: -0.5."_s;
        QTest::newRow("day of month") << en->dayLabel(5) << u"Day: 5"_s;
        QTest::newRow("weekday") << en->dayLabel(en->monday()) << u"Day: Monday"_s;
        // A number can reach the method as a real inside a QVariant. A whole one loses its
        // fraction, 5.0 giving "5", while 2.5 in the next row stays as it is.
        QTest::newRow("day of month as a whole real") << en->dayLabel(QVariant(5.0)) << u"Day: 5"_s;
        QTest::newRow("a real with a fraction stays one") << en->dayLabel(QVariant(2.5)) << u"Day: 2.5"_s;
        // The inserted value itself looks like a placeholder and must come out unchanged, so
        // values may not be put through the replacement again.
        QTest::newRow("value is not searched for placeholders") << en->replacedBy(u"{names}"_s) << u"Replaced by {names}"_s;
        // The "%s" is part of the returned text: this method takes no value, and filling the mark
        // is left to whoever shows it.
        QTest::newRow("format kept for the screen") << en->customFormExitTile() << u"Exit %s?"_s;
        // Two keys that must share one text are compared with each other, so a change of wording
        // has to reach both.
        QTest::newRow("repeated key") << en->locationMovementDefault() << en->defaultRing();
        QTest::newRow("language name") << en->en() << u"English (US)"_s;
    }

    void english()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // The two English texts differ by a single blank after "triggered.": two in "en", one in
    // "en-GB". Tidying up double blanks in the English text would break the first check.
    void explanationKeepsTwoBlanks()
    {
        QVERIFY(l10nFor("en")->escortlineExplanation().contains(u"triggered.  An SOS"_s));
        QVERIFY(l10nFor("en-GB")->escortlineExplanation().contains(u"triggered. An SOS"_s));
    }

    void plurals_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        const auto en = l10nFor("en");
        QTest::newRow("one form") << en->everyNumDays(1) << u"Every Day"_s;
        QTest::newRow("other form") << en->everyNumDays(2) << u"Every 2 Days"_s;
        // English has no plural form of its own for zero, so 0 goes with the plural: "Every 0
        // Days".
        QTest::newRow("zero takes other") << en->everyNumDays(0) << u"Every 0 Days"_s;
        // Zero hours is an empty text and not "0 hours", whereas minutes(0) below does say "0
        // minutes".
        QTest::newRow("hours zero is empty") << en->hours(0) << QString();
        QTest::newRow("hours one") << en->hours(1) << u"1 hour "_s;
        QTest::newRow("hours other") << en->hours(2) << u"2 hours "_s;
        QTest::newRow("minutes zero") << en->minutes(0) << u"0 minutes"_s;
        // This text has a wording of its own for zero, in addition to the singular and the plural.
        QTest::newRow("no calendars") << en->numCalendars(0) << u"No Calendars"_s;
        QTest::newRow("one calendar") << en->numCalendars(1) << u"1 Calendar"_s;
        QTest::newRow("calendars") << en->numCalendars(2) << u"2 Calendars"_s;
        QTest::newRow("attempts") << en->attemptsRemainingTip(2) << u"2 attempts remaining"_s;
        QTest::newRow("time ago") << en->timeAgoDays(7) << u"7 days ago"_s;
        // Some texts have one form for all counts: 1 gives "1 selected" here and "In 1 days" in
        // the next row, with no singular chosen.
        QTest::newRow("no plural") << en->numSelected(1) << u"1 selected"_s;
        QTest::newRow("no singular") << en->noOfDaysToTrip(1) << u"In 1 days"_s;
        QTest::newRow("form errors") << en->numFormErrors(2) << u"2 Errors in Form"_s;
    }

    void plurals()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // The shift sentences put the hours text in front of the minutes, so a locale that answered
    // something for zero hours would show it in a shift less than an hour away.
    void hoursZeroIsEmptyEverywhere()
    {
        // The check ends the test at the first failure, so the tag is passed as the message to
        // tell which locale it was.
        for (const QString& tag : supportedLocaleTags())
            QVERIFY2(lookupL10n(LocaleId::parse(tag))->hours(0).isEmpty(), qPrintable(tag));
    }

    void britishEnglish_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        const auto gb = l10nFor("en-GB");
        QTest::newRow("organisation label") << gb->organizationLabel(u"Acme"_s) << u"Organisation: Acme"_s;
        QTest::newRow("find organisation") << gb->findOrgTip() << u"Find Your Organisation"_s;
        QTest::newRow("enforced") << gb->settingEnforcedByOrganization()
                                  << u"This setting has been enforced by your organisation."_s;
        QTest::newRow("hello on one line") << gb->helloBody() << u"Welcome to Quillorane, please sign in"_s;
        QTest::newRow("no line break after prefix")
            << gb->mdmAutomaticLoginFailureBody(u"boom"_s) << u"Our attempt to automatically log in has failed: boom"_s;
        QTest::newRow("no trailing blank") << gb->conferenceBridgeCode() << u"Access Code:"_s;
        QTest::newRow("timezone") << gb->timezone() << u"Timezone:"_s;
        // The hours are passed by hand with their closing blank, as hours(1) gives them in
        // English. The British template relies on that blank just as the English one does.
        QTest::newRow("shift") << gb->shiftStarting(u"1 hour "_s, u"2 minutes"_s) << u"Shift starts in 1 hour 2 minutes"_s;
        QTest::newRow("account exists") << gb->accountAlreadyExist() << u"Account already exists."_s;
        QTest::newRow("sentences on one line")
            << gb->migrationSettings()
            << u"The Settings within this app will be migrated to the new app. Thanks for your continued support!"_s;
        QTest::newRow("duress tip without the empty line")
            << gb->enterDuressCodeTip()
            << u"This is your secret code and can be used when you're really in trouble to send an invisible SOS to your organisation. Create your duress code now and enter it when exiting or checking in to your Escortline so you can SOS without being seen."_s;
        QTest::newRow("explanation: blank before the parenthesis")
            << gb->escortlineExplanation().section(u'\n', 2, 2)
            << u"1. You will create a unique PIN code (containing 4 digits) at the start."_s;
        QTest::newRow("not replaced: show all") << gb->showAll() << u"Show All"_s;
        QTest::newRow("not replaced: network") << gb->networkUnavailable() << u"Network unavailable"_s;
        QTest::newRow("not replaced: badge") << gb->autoCheckInBadgeEnabled() << u"ON"_s;
    }

    void britishEnglish()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void variantKeepsItsLocaleName()
    {
        const auto gb = l10nFor("en-GB");
        // The tag is written with a hyphen but the locale name comes back with an underscore, so
        // the two can't be compared directly.
        QCOMPARE(gb->localeName(), u"en_GB"_s);
        QCOMPARE(gb->everyNumDays(1), l10nFor("en")->everyNumDays(1));
    }

    void givenVariantTexts()
    {
        // Texts already written for variants whose other texts are pending.
        QCOMPARE(l10nFor("fr-CA")->ok(), u"D'accord"_s);
        // Brazilian and European Portuguese word this differently, so neither may stand in for the
        // other.
        QCOMPARE(l10nFor("pt-BR")->trayExit(), u"Sair"_s);
        QCOMPARE(l10nFor("pt")->trayExit(), u"Saída"_s);
        QCOMPARE(l10nFor("zh-HK")->nextLeg(), u"下一個"_s);
        QCOMPARE(l10nFor("zh-TW")->nextLeg(), u"下一步"_s);
        QCOMPARE(l10nFor("zh-HK")->formattedNumWeeks(3), l10nFor("zh-TW")->formattedNumWeeks(3));
        QCOMPARE(l10nFor("zh-TW")->migrationNow(), u"是的，立即迁移"_s);
        QCOMPARE(l10nFor("zh-HK")->migrationNow(), u"是的，立即遷移"_s);
        // The template puts no blank of its own between hours and minutes: "1 " and "2" come out
        // as "1 2".
        QCOMPARE(l10nFor("ja")->shiftStarting(u"1 "_s, u"2"_s), u"シフトは 1 2 に始まります"_s);
    }

    // Keys that only phone code reads: every locale answers them, so a screen that comes to show
    // one finds its text. Variants answer their base language's text unless they have their own.
    void keysNoScreenShowsYet_data()
    {
        QTest::addColumn<QString>("key");
        for (const char* key : {"bluetoothButton", "openSsoPageText", "copyCrashFilesTitle", "defaultRingTone",
                                "sosMapRepositioning", "backgroundLocationDisclosure", "bluetoothDevicesUnknown",
                                "bluetoothTestPrompt", "motionDetectionTitle", "locationMovementSubtitle"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }

    void keysNoScreenShowsYet()
    {
        QFETCH(QString, key);
        // Texts are read by name through Qt's property(). An unknown name gives an invalid value,
        // which turns into an empty string, so the check on the English text also catches a
        // mistyped key.
        const QByteArray name = key.toLatin1();
        const QString english = l10nFor("en")->property(name).toString();
        QVERIFY(!english.isEmpty());
        for (const QString& tag : supportedLocaleTags()) {
            const QString text = lookupL10n(LocaleId::parse(tag))->property(name).toString();
            QVERIFY2(!text.isEmpty(), qPrintable(tag));
        }
        // German must have a translation of its own for these keys. An answer that fell back to
        // English would pass the loop above, since it isn't empty, but fails here.
        QVERIFY(l10nFor("de")->property(name).toString() != english);
        // Latin American Spanish has no text of its own for any of the listed keys, so a key for
        // which it gets one has to leave this list.
        QCOMPARE(l10nFor("es-419")->property(name), l10nFor("es")->property(name));
    }

    void ownTextsOfVariantsForKeysNoScreenShowsYet()
    {
        // Hong Kong and Taiwan share this title, and the next check shows that it isn't the one of
        // plain "zh". Their Bluetooth prompts, further down, differ from each other.
        QCOMPARE(l10nFor("zh-HK")->motionDetectionTitle(), l10nFor("zh-TW")->motionDetectionTitle());
        QVERIFY(l10nFor("zh-TW")->motionDetectionTitle() != l10nFor("zh")->motionDetectionTitle());
        QVERIFY(l10nFor("zh-HK")->bluetoothTestPrompt() != l10nFor("zh-TW")->bluetoothTestPrompt());
        QVERIFY(l10nFor("en-GB")->bluetoothTestPrompt() != l10nFor("en")->bluetoothTestPrompt());
        // British English has its own test prompt but no button text, so the fallback works key by
        // key and not for the whole locale.
        QCOMPARE(l10nFor("en-GB")->bluetoothButton(), l10nFor("en")->bluetoothButton());
        QCOMPARE(l10nFor("fr-CA")->galleryBtnTitle(), l10nFor("fr")->galleryBtnTitle());
        QVERIFY(l10nFor("pt-BR")->bluetoothDeviceBtnManage() != l10nFor("pt")->bluetoothDeviceBtnManage());
    }
};

#include "tst_l10n_texts.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestL10nTexts)
