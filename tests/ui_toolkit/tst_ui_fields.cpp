// Date and time entry, the hidden-feature gesture, the HTML page wrapper, the URL openers, the
// camera and microphone requests and tinted vector images.
#include "kernel/errors.h"
#include "kit/fake_clock.h"
#include "kit/task_outcome.h"
#include "platform_plugins/ql_macos_permission_handler.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/action_notice.h"
#include "ql_ui_toolkit/date_field_state.h"
#include "ql_ui_toolkit/hidden_feature.h"
#include "ql_ui_toolkit/html_page.h"
#include "ql_ui_toolkit/open_uri_handler.h"
#include "ql_ui_toolkit/permission_requests.h"
#include "ql_ui_toolkit/svg_image.h"
#include "ql_ui_toolkit/url_launcher.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

namespace QL_FILE_SCOPE {

using namespace ql;
using namespace ql::ui;
using namespace Qt::StringLiterals;

namespace {

// Stands in for the system's URL launcher, so a test can tell an address that was handed over and
// declined from one that never got this far.
struct RecordingLauncher final : UrlLauncher {
    QList<QUrl> launched;
    /// False: no application takes the address (no browser, no mail program).
    bool opens = true;
    bool launch(const QUrl& url) override
    {
        // Recorded before the answer is given, so an address that no application takes still
        // counts as launched.
        launched.append(url);
        return opens;
    }
};

// Answers permission requests from two flags. The flags are separate so that a row can set them to
// opposite values and catch a request that reaches the wrong device.
struct FakePermissions final : platform_plugins::QlMacosPermissionHandlerPlatform {
    bool camera = false;
    bool microphone = false;
    QCoro::Task<bool> requestCameraPermission() override { co_return camera; }
    QCoro::Task<bool> requestMicrophonePermission() override { co_return microphone; }
};

} // namespace

// Qt Test pairs each slot with its `_data` slot: the table is filled first, then the test runs
// once per row, and QFETCH reads the columns by name and type. The class has no fields, so a
// test's state lives in its locals, except for what is process-wide: the gesture clock, the
// permission platform instance and the ActionNotice instance.
class TestUiFields : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only the order of day, month and year matters: the rows differ in separator, letter case and
    // letter count, and the hint is written with dashes whatever the pattern uses. An empty
    // pattern falls back to day, month, year.
    void datePatternAndHint_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::newRow("d.M.y") << u"d.M.y"_s << u"DatePattern.dMy"_s << u"DD-MM-YYYY"_s;
        QTest::newRow("y/M/d") << u"y/M/d"_s << u"DatePattern.yMd"_s << u"YYYY-MM-DD"_s;
        QTest::newRow("MM/DD/YYYY") << u"MM/DD/YYYY"_s << u"DatePattern.Mdy"_s << u"MM-DD-YYYY"_s;
        QTest::newRow("empty") << QString() << u"DatePattern.dMy"_s << u"DD-MM-YYYY"_s;
    }
    void datePatternAndHint()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        QFETCH(QString, hint);
        QCOMPARE(datePatternText(getDatePattern(pattern)), name);
        QCOMPARE(hintText(getDatePattern(pattern)), hint);
    }

    // Each row is a series of field texts as the member leaves them, one edit at a time; `shown` is
    // what the field shows after each.
    void digitEntry_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QStringList>("shown");
        // Not a date pattern: digitEntry compares the column with this word to choose the time
        // field instead of the date field.
        const QString time = u"time"_s;
        // The separator comes with the digit that completes a part, not with the next one: "202"
        // stays as it is, "2024" becomes "2024-".
        QTest::newRow("yMd year gains its separator") << u"y/M/d"_s << QStringList {u"2"_s, u"20"_s, u"202"_s, u"2024"_s}
                                                      << QStringList {u"2"_s, u"20"_s, u"202"_s, u"2024-"_s};
        QTest::newRow("yMd full date") << u"y/M/d"_s << QStringList {u"2024-1"_s, u"2024-12"_s, u"2024-12-3"_s, u"2024-12-31"_s}
                                       << QStringList {u"2024-1"_s, u"2024-12-"_s, u"2024-12-3"_s, u"2024-12-31"_s};
        // The second and third edits are the same text but start from different states. The first
        // "12" follows "1" and gains a dash; the second follows "12-", so only the dash was
        // deleted. The digit before it goes too, giving "1"; otherwise the dash would come
        // straight back and block deletion.
        QTest::newRow("dMy deleting a separator deletes the digit before it")
            << u"d/M/y"_s << QStringList {u"1"_s, u"12"_s, u"12"_s} << QStringList {u"1"_s, u"12-"_s, u"1"_s};
        // Here the deleted character is the 3, so the dash stays: "12-" following "12-3" is not
        // treated like "12" following "12-".
        QTest::newRow("dMy deleting a digit after a separator")
            << u"d/M/y"_s << QStringList {u"12"_s, u"12-3"_s, u"12-"_s} << QStringList {u"12-"_s, u"12-3"_s, u"12-"_s};
        // A refused edit leaves the text from the edit before it, here "12-", rather than a
        // version with the bad character cut out.
        QTest::newRow("dMy letter refused") << u"d/M/y"_s << QStringList {u"12"_s, u"12-a"_s} << QStringList {u"12-"_s, u"12-"_s};
        QTest::newRow("dMy second separator refused")
            << u"d/M/y"_s << QStringList {u"12"_s, u"12--"_s} << QStringList {u"12-"_s, u"12-"_s};
        QTest::newRow("dMy lone separator refused")
            << u"d/M/y"_s << QStringList {u"1"_s, u"1-"_s} << QStringList {u"1"_s, u"1"_s};
        // Eight digits entered at once gain both separators, "31-12-2024", which is the full ten
        // characters; one more digit is refused.
        QTest::newRow("dMy eleventh character refused")
            << u"d/M/y"_s << QStringList {u"31122024"_s, u"31-12-20245"_s} << QStringList {u"31-12-2024"_s, u"31-12-2024"_s};
        // An empty text is accepted as a deletion of everything, even though more than one
        // character disappears in a single edit.
        QTest::newRow("Mdy cleared") << u"M/d/y"_s << QStringList {u"0315"_s, QString()} << QStringList {u"03-15-"_s, QString()};
        QTest::newRow("time gains its separator") << time << QStringList {u"1"_s, u"12"_s, u"12:3"_s, u"12:34"_s}
                                                  << QStringList {u"1"_s, u"12:"_s, u"12:3"_s, u"12:34"_s};
        QTest::newRow("time deleting the separator") << time << QStringList {u"12"_s, u"12"_s} << QStringList {u"12:"_s, u"1"_s};
        QTest::newRow("time letter refused") << time << QStringList {u"12"_s, u"12:x"_s} << QStringList {u"12:"_s, u"12:"_s};
        // The time field's limit is five characters: "1234" fills it as "12:34", and the extra 5
        // is refused.
        QTest::newRow("time sixth character refused")
            << time << QStringList {u"1234"_s, u"12:345"_s} << QStringList {u"12:34"_s, u"12:34"_s};
    }
    // One field object takes all the edits of a row, because the result of an edit depends on the
    // text that the previous one left. The text is checked after each edit, so a wrong
    // intermediate state is not hidden by a correct final one.
    void digitEntry()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, edits);
        QFETCH(QStringList, shown);
        DateFieldState date;
        // Runs for the time rows as well, but their checks use only the time field.
        date.setPattern(pattern);
        TimeFieldState time;
        for (qsizetype i = 0; i < edits.size(); ++i) {
            if (pattern == u"time"_s) {
                time.edit(edits[i]);
                QCOMPARE(time.text(), shown[i]);
            } else {
                date.edit(edits[i]);
                QCOMPARE(date.text(), shown[i]);
            }
        }
    }

    void dateOnLeavingTheField_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("entered"); // invalid: the error flag is set instead
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("emptyAllowed"); // an optional date
        // 2024 is a leap year, so February has 29 days and the 31st lies two days past its end: 2
        // March.
        QTest::newRow("31 February carries into March")
            << u"d/M/y"_s << u"31022024"_s << QDate(2024, 3, 2) << u"02-03-2024"_s << false;
        // Month 13 of 2023 carries over to January 2024. The carry is done before the range check,
        // since 2023 itself lies before the first allowed date but the result equals it.
        QTest::newRow("month 13 is January") << u"y/M/d"_s << u"20231301"_s << QDate(2024, 1, 1) << u"2024-01-01"_s << false;
        // Day 0 of March counts back to the last day of February, the 29th in 2024.
        QTest::newRow("day 0 is the day before") << u"M/d/y"_s << u"03002024"_s << QDate(2024, 2, 29) << u"02-29-2024"_s << false;
        QTest::newRow("before the range: the first date")
            << u"d/M/y"_s << u"01011999"_s << QDate(2024, 1, 1) << u"01-01-2024"_s << false;
        // QDate has no year 0, so this date cannot be built as typed; it must still end at the
        // first allowed date instead of raising the error flag.
        QTest::newRow("year 0000: the first date")
            << u"d/M/y"_s << u"01010000"_s << QDate(2024, 1, 1) << u"01-01-2024"_s << false;
        QTest::newRow("after the range: the last date")
            << u"y/M/d"_s << u"20300101"_s << QDate(2025, 12, 31) << u"2025-12-31"_s << false;
        // An incomplete date is an error, but the typed text stays in the field so that the member
        // can finish it.
        QTest::newRow("seven digits") << u"d/M/y"_s << u"0103202"_s << QDate() << u"01-03-202"_s << false;
        QTest::newRow("empty") << u"d/M/y"_s << QString() << QDate() << QString() << false;
        // No date is expected here either, but the test takes its optional branch first and
        // requires that no error is set.
        QTest::newRow("empty, optional: no error") << u"d/M/y"_s << QString() << QDate() << QString() << true;
        // Being optional excuses an empty field only, not a half-typed date.
        QTest::newRow("seven digits, optional") << u"d/M/y"_s << u"0103202"_s << QDate() << u"01-03-202"_s << true;
    }
    // Plays one visit to the field: focus, one edit, leave. The range is 1 January 2024 to 31
    // December 2025 for each row.
    void dateOnLeavingTheField()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, typed);
        QFETCH(QDate, entered);
        QFETCH(QString, shown);
        QFETCH(bool, emptyAllowed);
        DateFieldState state;
        state.setEmptyAllowed(emptyAllowed);
        state.setPattern(pattern);
        state.setFirstDate(QDate(2024, 1, 1));
        state.setLastDate(QDate(2025, 12, 31));
        // The field starts with a date in it, so the rows with an empty text really clear
        // something.
        state.setInitialDate(QDate(2024, 6, 1));
        // The spies are attached after the setup calls, so they count only what the visit to the
        // field emits.
        QSignalSpy dates(&state, &DateFieldState::dateEntered);
        QSignalSpy cleared(&state, &DateFieldState::dateCleared);
        state.setFocused(true);
        state.edit(typed);
        state.setFocused(false);
        QCOMPARE(state.text(), shown);
        // Clearing is announced once whether or not the date is optional; emptyAllowed decides
        // only whether an error follows.
        QCOMPARE(cleared.size(), typed.isEmpty() ? 1 : 0);
        // Must come before the check of `entered`, because an empty optional row also has an
        // invalid date and would otherwise be expected to show an error.
        if (typed.isEmpty() && emptyAllowed) {
            QCOMPARE(dates.size(), 0);
            QVERIFY(!state.error());
            QVERIFY(!state.invalid());
        } else if (entered.isValid()) {
            QCOMPARE(dates.size(), 1);
            QCOMPARE(dates.at(0).at(0).toDate(), entered);
            QVERIFY(!state.error());
        } else {
            QCOMPARE(dates.size(), 0);
            QVERIFY(state.error());
            QVERIFY(state.invalid());
            // Coming back to the field removes the error flag before anything is typed.
            state.setFocused(true);
            QVERIFY(!state.error());
        }
    }

    void timeOnLeavingTheField_data()
    {
        // Hours run from 0 to 23 and minutes from 0 to 59, so the rows sit on both sides of each
        // upper limit. Three digits are too few to be a time.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("23:59") << u"2359"_s << true;
        QTest::newRow("00:00") << u"0000"_s << true;
        QTest::newRow("24:00") << u"2400"_s << false;
        QTest::newRow("12:60") << u"1260"_s << false;
        QTest::newRow("three digits") << u"123"_s << false;
    }
    void timeOnLeavingTheField()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        TimeFieldState state;
        state.setInitialTime(QTime(9, 5));
        // Hour and minute are padded to two digits each.
        QCOMPARE(state.text(), u"09:05"_s);
        QSignalSpy times(&state, &TimeFieldState::timeEntered);
        state.edit(typed);
        state.setFocused(false);
        QCOMPARE(times.size(), accepted ? 1 : 0);
        QCOMPARE(state.error(), !accepted);
        if (accepted) {
            // The signal carries hour and minute as two integers. The typed text has no separator,
            // so "2359" splits into 23 and 59.
            QCOMPARE(times.at(0).at(0).toInt(), typed.left(2).toInt());
            QCOMPARE(times.at(0).at(1).toInt(), typed.mid(2).toInt());
        }
    }

    void pickerAndInitialDate()
    {
        DateFieldState state;
        state.setPattern(u"d/M/y"_s);
        state.setFirstDate(QDate(2024, 1, 1));
        state.setLastDate(QDate(2024, 12, 31));
        // This date lies before the first allowed one. The field shows it unchanged, while the
        // picker, which can offer only dates in the range, starts at 1 January 2024.
        state.setInitialDate(QDate(2023, 5, 3));
        QCOMPARE(state.text(), u"03-05-2023"_s);
        QCOMPARE(state.pickerStartDate(), QDate(2024, 1, 1));
        // Puts the field into the error state with an incomplete date, so that the pick below has
        // an error to clear.
        state.edit(u"1"_s);
        state.setFocused(false);
        QVERIFY(state.error());
        QSignalSpy dates(&state, &DateFieldState::dateEntered);
        state.pick(QDate(2024, 7, 9));
        QVERIFY(!state.error());
        QCOMPARE(state.text(), u"09-07-2024"_s);
        QCOMPARE(dates.size(), 1);
        // A new initial date replaces the shown text even after the member has picked a date.
        state.setInitialDate(QDate(2024, 8, 10));
        QCOMPARE(state.text(), u"10-08-2024"_s);
    }

    void hiddenGesture()
    {
        test::FakeClock clock;
        HiddenFeatureCounter counter(clock, std::chrono::milliseconds(1000), 5);
        int fired = 0;
        // Time passes before the tap, so the first gap of a series does not count towards its
        // length: five taps 200 ms apart span 800 ms.
        auto tap = [&](int gapMs) {
            clock.advance(std::chrono::milliseconds(gapMs));
            if (counter.tap())
                ++fired;
        };
        // Five taps within a second fire once; the sixth starts a new series.
        for (int i = 0; i < 5; ++i)
            tap(200);
        QCOMPARE(fired, 1);
        // This tap comes 900 ms after the first one, still within the second. A count of 1
        // therefore shows that firing itself ended the old series, not the passing of time.
        tap(100);
        QCOMPARE(counter.count(), 1);

        // Four taps, then the fifth only after the second has passed: nothing fires.
        HiddenFeatureCounter slow(clock, std::chrono::milliseconds(1000), 5);
        fired = 0;
        auto slowTap = [&](int gapMs) {
            clock.advance(std::chrono::milliseconds(gapMs));
            if (slow.tap())
                ++fired;
        };
        for (int i = 0; i < 4; ++i)
            slowTap(100);
        // This is the fifth tap, 1800 ms after the first of its series. It is dropped entirely,
        // hence the count of 0 rather than 1.
        slowTap(1500); // ends the series without starting one
        QCOMPARE(slow.count(), 0);
        // Four more taps must not fire. They would if the late tap had been counted as the start
        // of the new series.
        for (int i = 0; i < 4; ++i)
            slowTap(100);
        QCOMPARE(fired, 0);
        slowTap(100); // the sixth tap after the pause
        QCOMPARE(fired, 1);

        // Exactly the duration after the first tap is too late.
        HiddenFeatureCounter edge(clock, std::chrono::milliseconds(1000), 5);
        edge.tap();
        for (int i = 0; i < 3; ++i) {
            clock.advance(std::chrono::milliseconds(100));
            QVERIFY(!edge.tap());
        }
        // 300 ms have passed since the first tap, so this makes exactly 1000. The fifth tap would
        // fire at 999 ms; at 1000 the series is over and the count returns to 0.
        clock.advance(std::chrono::milliseconds(700));
        QVERIFY(!edge.tap());
        QCOMPARE(edge.count(), 0);
    }

    void hiddenGestureElementUsesTheInstalledClock()
    {
        test::FakeClock clock;
        // The clock is static and has to be set before the gesture is constructed. The clock is
        // also declared first, so it outlives the gesture that reads it.
        HiddenFeatureGesture::setClock(&clock);
        HiddenFeatureGesture gesture;
        // The gesture keeps the clock it was built with: the advances below still affect it.
        // Resetting the static pointer here keeps later gestures from picking up a clock that dies
        // with this test.
        HiddenFeatureGesture::setClock(nullptr);
        gesture.setTaps(3);
        QSignalSpy triggered(&gesture, &HiddenFeatureGesture::triggered);
        gesture.tap();
        clock.advance(std::chrono::milliseconds(600));
        gesture.tap();
        clock.advance(std::chrono::milliseconds(600));
        gesture.tap(); // 1200 ms after the first: too late
        QCOMPARE(triggered.size(), 0);
        // With the clock standing still, three taps fall within the time limit and fire once.
        gesture.tap();
        gesture.tap();
        gesture.tap();
        QCOMPARE(triggered.size(), 1);
    }

    void wrapInHtml_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("body");
        // The address becomes the link target exactly as written; no scheme is added to a bare www
        // address.
        QTest::newRow("bare www address")
            << u"See www.example.com/a?b=1 now"_s
            << u"See <a target=\"_blank\" href=\"www.example.com/a?b=1\">www.example.com/a?b=1</a> now"_s;
        // The match runs up to the next tag, so the full stop before it becomes part of both the
        // link and its text.
        QTest::newRow("bare https address")
            << u"<p>Go to https://ql.example.org/x/y.</p>"_s
            << u"<p>Go to <a target=\"_blank\" href=\"https://ql.example.org/x/y.\">https://ql.example.org/x/y.</a></p>"_s;
        // The address occurs twice here, as attribute value and as link text, and neither may be
        // wrapped again, as that would nest links.
        QTest::newRow("existing link left as it is") << u"<a href=\"https://example.com\">https://example.com</a>"_s
                                                     << u"<a href=\"https://example.com\">https://example.com</a>"_s;
        QTest::newRow("address in a single-quoted attribute")
            << u"<img src='http://www.example.com/i.png'>"_s << u"<img src='http://www.example.com/i.png'>"_s;
        // An empty fragment still gives the complete page around an empty body.
        QTest::newRow("empty fragment") << QString() << QString();
    }
    void wrapInHtml()
    {
        QFETCH(QString, fragment);
        QFETCH(QString, body);
        // The whole page is compared character by character, so a change to the wrapper's spaces
        // or line breaks has to be made here too.
        const QString expected =
            u"<!DOCTYPE html>\n<html>\n  <head><meta charset=\"UTF-8\" name=\"viewport\" "
            u"content=\"width=device-width, initial-scale=1.0, user-scalable=yes\"> <style>img{max-width: 100%; "
            u"width:auto; height:auto;}</style></head>\n  <body>\n    <div>\n      "_s
            + body + u"\n    </div>\n  </body>\n</html>"_s;
        // The qualification is needed: inside the class, the plain name finds this test slot,
        // which hides the toolkit's function.
        QCOMPARE(ql::ui::wrapInHtml(fragment), expected);
    }

    void desktopOpener_data()
    {
        // Of these rows, only http, https, mailto and tel reach the launcher. An address without a
        // scheme is refused, and so is an https address whose host is empty, as in the last row.
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << u"https://example.org/a?b=c"_s << true;
        QTest::newRow("http") << u"http://example.org"_s << true;
        QTest::newRow("mailto") << u"mailto:help@example.org"_s << true;
        QTest::newRow("tel") << u"tel:+15551234"_s << true;
        QTest::newRow("host-less text") << u"notes.txt"_s << false;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("smb") << u"smb://server/share"_s << false;
        QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
        QTest::newRow("https without host") << u"https:///x"_s << false;
    }
    void desktopOpener()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        RecordingLauncher launcher;
        DesktopOpenUriHandler handler(&launcher);
        handler.open(u"Title"_s, address);
        // The launcher accepts whatever it is given, so an empty list means that the handler
        // itself refused the address.
        QCOMPARE(launcher.launched.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(launcher.launched.constFirst(), QUrl(address));
    }

    // An address no application took: the member is told, with the address to copy; an address that
    // opened, or one refused before any application was asked, tells nothing.
    void desktopOpenerTellsWhatNoApplicationOpened_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("copyText"); // empty: no notice
        // A web address is offered for copying whole, query included; the mailto and tel rows
        // below lose their scheme, leaving just the mail address or number.
        QTest::newRow("https, no browser") << u"https://travel.example.org/advisories?c=US"_s << false
                                           << u"https://travel.example.org/advisories?c=US"_s;
        QTest::newRow("mailto, no mail program") << u"mailto:help@example.org"_s << false << u"help@example.org"_s;
        QTest::newRow("tel, no dialler") << u"tel:+15551234"_s << false << u"+15551234"_s;
        QTest::newRow("https, opened") << u"https://example.org"_s << true << QString();
        // The launcher would fail here too, but it is not asked, so there is no notice.
        QTest::newRow("refused scheme") << u"file:///etc/passwd"_s << false << QString();
    }
    void desktopOpenerTellsWhatNoApplicationOpened()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        QFETCH(QString, copyText);
        RecordingLauncher launcher;
        launcher.opens = opens;
        // The notice object is shared by the whole process. A new spy for each row counts only
        // that row's notices.
        QSignalSpy told(&ql::ui::ActionNotice::instance(), &ql::ui::ActionNotice::told);
        DesktopOpenUriHandler(&launcher).open(u"Travel Advisories"_s, address);
        QCOMPARE(told.size(), copyText.isEmpty() ? 0 : 1);
        if (copyText.isEmpty())
            return;
        QCOMPARE(told.first().at(0).toString(), ql::Localization::current().linkNotOpened());
        // Ties the message to its English wording, so the test needs English as the current
        // language.
        QVERIFY(told.first().at(0).toString().contains(u"Copy the address"_s));
        QCOMPARE(told.first().at(1).toString(), copyText);
    }

    void desktopOpenerFailsOnAnUnreadableAddress()
    {
        RecordingLauncher launcher;
        DesktopOpenUriHandler handler(&launcher);
        // An address that cannot be parsed throws, unlike a readable one with a refused scheme,
        // which is dropped without an exception.
        QVERIFY_THROWS_EXCEPTION(FormatException, handler.open(QString(), u"http://exa mple.org/%zz"_s));
        QVERIFY(launcher.launched.isEmpty());
    }

    void inAppOpenerEncodesTheAddress()
    {
        QString pushed;
        OpenUriHandler handler([&](const QString& location) { pushed = location; });
        handler.open(u"Country report"_s, u"https://example.org/a b"_s);
        // The address is percent-encoded in full, including ":" as %3A and "/" as %2F, so that it
        // stays one segment of the path. The title goes in as it is, with its space.
        QCOMPARE(pushed, u"/url/Country report/https%3A%2F%2Fexample.org%2Fa%20b"_s);
    }

    void permissionRequests_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<QString>("expected"); // "true", "false" or the failure
        const int camera = int(PermissionKind::camera);
        const int microphone = int(PermissionKind::microphone);
        // In the camera and microphone rows the other device has the opposite flag, so an answer
        // read from the wrong one fails the comparison.
        QTest::newRow("camera granted") << camera << true << false << u"true"_s;
        QTest::newRow("camera refused") << camera << false << true << u"false"_s;
        QTest::newRow("microphone refused") << microphone << true << false << u"false"_s;
        QTest::newRow("microphone granted") << microphone << false << true << u"true"_s;
        // Both flags are true, so the failure can come only from the kind of permission, not from
        // a refusal by the fake.
        QTest::newRow("location") << int(PermissionKind::location) << true << true
                                  << u"for mac only supporting camera and microphone with this method"_s;
    }
    void permissionRequests()
    {
        QFETCH(int, kind);
        QFETCH(bool, camera);
        QFETCH(bool, microphone);
        QFETCH(QString, expected);
        auto fake = std::make_unique<FakePermissions>();
        fake->camera = camera;
        fake->microphone = microphone;
        // Ownership moves to the platform class and `fake` is empty afterwards, so the flags have
        // to be set before this line.
        platform_plugins::QlMacosPermissionHandlerPlatform::setInstance(std::move(fake));
        // Both ways of asking, the plain one and the one with an explanation and a size, must give
        // the same answer.
        for (bool simple : {true, false}) {
            const auto k = static_cast<PermissionKind>(kind);
            const auto answer =
                ql::test::runToEnd(simple ? simpleRequestPermission(k) : requestPermission(k, u"Needed"_s, 300.0, 400.0));
            // There are two levels: the outer value is missing if the request failed, and the
            // inner one is the granted or refused answer. Testing only the outer one would report
            // a refusal as granted.
            const QString got = answer->value ? (*answer->value ? u"true"_s : u"false"_s) : answer->failureText();
            QCOMPARE(got, expected);
        }
        // The instance is process-wide, so the fake is taken out again at the end of the row.
        platform_plugins::QlMacosPermissionHandlerPlatform::setInstance(nullptr);
    }

    // Left: red at half opacity; then an opaque green bar; the rest of the 20 × 10 image is empty.
    void svgTint_data()
    {
        QTest::addColumn<QColor>("tint"); // invalid: no tint
        QTest::addColumn<int>("fit");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("halfRed");
        QTest::addColumn<QPoint>("green");
        QTest::addColumn<QPoint>("empty");
        QTest::newRow("no colour keeps the image")
            << QColor() << int(QLSvg::Contain) << QSize(20, 10) << QPoint(2, 5) << QPoint(12, 5) << QPoint(17, 5);
        // The tint changes the colour but keeps the opacity: the left part becomes half-opaque
        // blue and the bar opaque blue.
        QTest::newRow("a colour replaces every drawn colour")
            << QColor(Qt::blue) << int(QLSvg::Contain) << QSize(20, 10) << QPoint(2, 5) << QPoint(12, 5) << QPoint(17, 5);
        // The height limits the scale to 1, so the 20-pixel image sits in the middle of 40 with 10
        // empty pixels on each side. The sample points move from x = 2 and 12 to 12 and 22, and x
        // = 5 falls in the margin.
        QTest::newRow("contain keeps the shape, centred")
            << QColor(Qt::blue) << int(QLSvg::Contain) << QSize(40, 10) << QPoint(12, 5) << QPoint(22, 5) << QPoint(5, 5);
        // The width doubles and the height stays: red covers x from 0 to 20, the bar from 20 to
        // 30, and the rest is empty.
        QTest::newRow("fill stretches") << QColor() << int(QLSvg::Fill) << QSize(40, 10) << QPoint(5, 5) << QPoint(24, 5)
                                        << QPoint(35, 5);
    }
    void svgTint()
    {
        QFETCH(QColor, tint);
        QFETCH(int, fit);
        QFETCH(QSize, size);
        QFETCH(QPoint, halfRed);
        QFETCH(QPoint, green);
        QFETCH(QPoint, empty);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"shape.svg"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\" viewBox=\"0 0 20 10\">"
                   "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#ff0000\" fill-opacity=\"0.5\"/>"
                   "<rect x=\"10\" y=\"0\" width=\"5\" height=\"10\" fill=\"#00ff00\"/></svg>");
        // Closing writes out the buffered data; the image is loaded from this path next.
        file.close();

        QLSvg svg;
        svg.setSource(QUrl::fromLocalFile(path));
        QVERIFY(svg.loaded());
        QCOMPARE(svg.implicitWidth(), 20.0);
        svg.setColor(tint);
        svg.setFit(static_cast<QLSvg::Fit>(fit));
        const QImage image = svg.render(size);

        const QColor red = image.pixelColor(halfRed);
        const QColor bar = image.pixelColor(green);
        // An opacity of 0.5 is 127.5 out of 255, so the result depends on rounding and one step
        // either way is allowed.
        QVERIFY2(qAbs(red.alpha() - 128) <= 1, qPrintable(red.name(QColor::HexArgb)));
        QCOMPARE(bar.alpha(), 255);
        QCOMPARE(image.pixelColor(empty).alpha(), 0);
        // QColor::rgb() reports the colour as opaque, so this compares the colour alone; the
        // opacity was checked above.
        QCOMPARE(red.rgb(), tint.isValid() ? tint.rgb() : QColor(Qt::red).rgb());
        QCOMPARE(bar.rgb(), tint.isValid() ? tint.rgb() : QColor(Qt::green).rgb());
    }

    // A field's button icon goes empty while its form is busy: the image clears, and no file is opened
    // (an empty name made Qt warn on the terminal at every sign-in).
    void svgWithoutSource()
    {
        // Has to be set before the first image is loaded: from here on, a matching warning fails
        // the test.
        QTest::failOnWarning(QRegularExpression(u"No file name specified"_s));
        QTemporaryDir folder;
        const QString path = folder.filePath(u"shape.svg"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                   "<rect x=\"0\" y=\"0\" width=\"20\" height=\"10\" fill=\"#ff0000\"/></svg>");
        file.close();

        QLSvg svg;
        QSignalSpy changed(&svg, &QLSvg::sourceChanged);
        svg.setSource(QUrl::fromLocalFile(path));
        QVERIFY(svg.loaded());
        QCOMPARE(svg.render(QSize(20, 10)).pixelColor(10, 5), QColor(Qt::red));

        svg.setSource(QUrl());
        // One change for setting the file and one for clearing it.
        QCOMPARE(changed.count(), 2);
        QVERIFY(!svg.loaded());
        // Rendering without a source still gives an image of the requested size, fully
        // transparent, with nothing left of the red one.
        QCOMPARE(svg.render(QSize(20, 10)).pixelColor(10, 5).alpha(), 0);

        // This URL is not empty, but its local path is. It must count as no source as well,
        // without the warning caught above.
        svg.setSource(QUrl(u"file:"_s));
        QVERIFY(!svg.loaded());
    }
};

#include "tst_ui_fields.moc"

} // namespace QL_FILE_SCOPE

// Stands outside the namespace because the macro defines main(), which must be global; the class
// name is therefore qualified.
QTEST_MAIN(QL_FILE_SCOPE::TestUiFields)
