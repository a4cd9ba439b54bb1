// How chat people and messages are shown: display names, initials, invitation lines, one-line
// previews, the first content message, the chat-name check and the relative time label (run with
// TZ=America/New_York and the English locale).

#include "kernel/bidi_text.h"
#include "kernel/errors.h"
#include "kit/isolates.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/l10n/lookup_ql_chat_l10n.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>
#include <QTextLayout>

#include <unicode/ubidi.h>

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace ql::sm;
using ql::rest::QLContact;

namespace {

// Names and the active flag are optional so a test can keep a missing value apart from an empty
// name or a false flag; each is stored just as given.
ChatUser user(const QString& id, std::optional<QString> first, std::optional<QString> last, std::optional<bool> active)
{
    ChatUser u;
    u.id = id;
    u.firstName = std::move(first);
    u.lastName = std::move(last);
    u.metadata.isActive = active;
    return u;
}

// The names go into the nested dto while the active flag sits on the contact itself. No groups are
// set here, so a test that needs them calls setGroups afterwards.
QLContact contact(const QString& id, const QString& first, const QString& last, bool active = true)
{
    QLContact c;
    c.dto.id = id;
    c.dto.firstName = first;
    c.dto.lastName = last;
    c.isActive = active;
    return c;
}

using Invited = QList<std::optional<QLContact>>;

/// The x of each character of `line` laid out on one line, in text order.
QList<qreal> caretPositions(const QString& line)
{
    // Shaping the text needs the application font, so this helper works only while a
    // QGuiApplication exists.
    QTextLayout layout(line, QGuiApplication::font());
    layout.setTextOption(QTextOption(Qt::AlignLeft));
    layout.beginLayout();
    QTextLine row = layout.createLine();
    // Only one line is created, so the width must exceed any test text; characters wrapped past it
    // would have no place in this row.
    row.setLineWidth(100'000);
    layout.endLayout();
    QList<qreal> xs;
    // One entry for each UTF-16 unit, so indexes found with indexOf on the line can be used
    // directly in the result. The caret position after the last character is not included.
    for (int i = 0; i < line.size(); ++i)
        xs.append(row.cursorToX(i));
    return xs;
}

/// Whether the characters in [from, to) of `line` stand left to right in text order (a reversed run
/// places its carets right to left).
bool inOrder(const QString& line, qsizetype from, qsizetype to)
{
    // Compares each caret with the one before it, starting inside the range: carets at 0, 8, 8, 15
    // are in order, while 0, 8, 5 are not. A range of one character or none counts as in order.
    const QList<qreal> xs = caretPositions(line);
    for (qsizetype i = from + 1; i < to; ++i) {
        if (xs[i] < xs[i - 1]) // the isolates take no room: equal is in order
            return false;
    }
    return true;
}

/// Where each UTF-16 unit of `line` stands on screen (its visual index), in a paragraph of the given direction.
QList<int> visualPlaces(const QString& line, bool rightToLeft)
{
    // ICU calls read this status before they write it and do nothing if it already holds a
    // failure, so it must start as zero.
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_open();
    // ICU keeps a pointer to the text instead of copying it, so the line must stay alive and
    // unchanged until the close below. The level 1 or 0 fixes the paragraph direction, so it isn't
    // guessed from the first letter of a name.
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(line.utf16()), int32_t(line.size()), rightToLeft ? 1 : 0, nullptr,
                  &status);
    // Sized to one entry per UTF-16 unit, as the logical map requires; the entries stay at -1 if
    // ICU could not process the paragraph.
    std::vector<int32_t> map(std::size_t(line.size()), -1);
    if (U_SUCCESS(status))
        ubidi_getLogicalMap(bidi, map.data(), &status);
    // Reached after success and failure alike, so the ICU object is released on both paths.
    ubidi_close(bidi);
    return QList<int>(map.cbegin(), map.cend());
}

/// How the label `label` reads in `line`: its characters' places relative to its first one, and whether it
/// stands right of the name's "Colleague".
QPair<QList<int>, bool> labelReading(const QString& line, const QString& label, bool rightToLeft)
{
    // Both the label and the word "Colleague" must occur in the line, since their positions are
    // used as indexes unchecked; the caller verifies the label first and builds the name with that
    // word.
    const QList<int> places = visualPlaces(line, rightToLeft);
    const qsizetype at = line.lastIndexOf(label);
    QList<int> relative;
    // Places are taken relative to the label's first character because the extra direction
    // character in a name shifts the absolute ones. A three-letter label at 10, 11, 12 gives 0, 1,
    // 2; the same label reversed gives 0, -1, -2.
    for (qsizetype k = 0; k < label.size(); ++k)
        relative.append(places[at + k] - places[at]);
    return {relative, places[at] > places[line.indexOf(u"Colleague")]};
}

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once for
// every row added there. The rows share the English texts and the viewing member, which no test
// changes.
class TestChatDisplay : public QObject {
    Q_OBJECT

    std::unique_ptr<ql::QLChatL10n> m_l10n;
    // The member who is looking at the chat. Contacts built below with id 7 and the same name
    // stand for this person, and are the ones expected to read as "You".
    const ChatUser m_me = user(u"7"_s, u"Mia"_s, u"Moss"_s, true);

private slots:
    // Runs once before all other slots, so the texts exist by the time any test dereferences them.
    void initTestCase()
    {
        // Fixes the locale that default-constructed QLocale objects use, so results don't follow
        // the machine's settings.
        QLocale::setDefault(QLocale(u"en_US"_s));
        m_l10n = ql::lookupQLChatL10n(ql::LocaleId::parse(u"en"_s));
    }

    void displayNames_data()
    {
        QTest::addColumn<ChatUser>("person");
        QTest::addColumn<QString>("expected");
        QTest::newRow("active") << user(u"1"_s, u"Ann"_s, u"Bell"_s, true) << u"Ann Bell"_s;
        // The square brackets mark where the expected line isolates the name; the label stays
        // outside them.
        QTest::newRow("inactive") << user(u"1"_s, u"Ann"_s, u"Bell"_s, false) << withIsolates(u"[Ann Bell] (deactivated)"_s);
        QTest::newRow("no isActive counts as inactive")
            << user(u"1"_s, u"Ann"_s, u"Bell"_s, std::nullopt) << withIsolates(u"[Ann Bell] (deactivated)"_s);
        // The parts are joined with one space and not trimmed: " Ann", a space and an empty last
        // name give " Ann " with both blanks kept.
        QTest::newRow("untrimmed") << user(u"1"_s, u" Ann"_s, QString(), true) << u" Ann "_s;
        // With no usable name the fallback wording appears even though the person is active; the
        // next rows show the same for blank and missing names.
        QTest::newRow("empty names, active") << user(u"1"_s, QString(), QString(), true) << u"(Deactivated User)"_s;
        QTest::newRow("blank names, inactive") << user(u"1"_s, u"  "_s, u" "_s, false) << u"(Deactivated User)"_s;
        QTest::newRow("no names") << user(u"1"_s, std::nullopt, std::nullopt, true) << u"(Deactivated User)"_s;
    }
    void displayNames()
    {
        QFETCH(ChatUser, person);
        QFETCH(QString, expected);
        QCOMPARE(fullNameActivated(person, *m_l10n), expected);
    }

    void initialsAndIds_data()
    {
        QTest::addColumn<ChatUser>("person");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<qint64>("id");
        QTest::newRow("lower-case names") << user(u"12"_s, u"ann"_s, u"bell"_s, true) << u"AB"_s << qint64(12);
        // An id that is not a whole number gives -1, as does the empty id in the next row; the
        // missing first name adds no initial.
        QTest::newRow("last name only") << user(u"x1"_s, QString(), u"bell"_s, true) << u"B"_s << qint64(-1);
        QTest::newRow("no names") << user(u""_s, std::nullopt, std::nullopt, true) << QString() << qint64(-1);
        // U+10428 upper-cases to U+10400; both halves of the surrogate pair stay together.
        QTest::newRow("first letter outside the BMP")
            << user(u"7"_s, u"\U00010428ora"_s, u"bell"_s, true) << u"\U00010400B"_s << qint64(7);
    }
    void initialsAndIds()
    {
        QFETCH(ChatUser, person);
        QFETCH(QString, initials);
        QFETCH(qint64, id);
        QCOMPARE(nameInitials(person), initials);
        QCOMPARE(intId(person), id);
    }

    // A contact must read the same whether it is first converted to a chat user or passed directly
    // to the contact overloads, so both ways are checked on one inactive contact with a group.
    void contactsAsUsers()
    {
        QLContact c = contact(u"42"_s, u"Ann"_s, u"Bell"_s, false);
        setGroups(c, {u"Ops"_s});
        const ChatUser u = userUiType(c);
        QCOMPARE(u.id, u"42"_s);
        QCOMPARE(isActive(u), false);
        QCOMPARE(groups(u), QList<QString> {u"Ops"_s});
        QCOMPARE(intId(c), qint64(42));
        QCOMPARE(fullName(c), u"Ann Bell"_s);
        QCOMPARE(fullNameActivated(c, *m_l10n), withIsolates(u"[Ann Bell] (deactivated)"_s));
        QCOMPARE(contactFullNameOrYou(*m_l10n, c, m_me), withIsolates(u"[Ann Bell] (deactivated)"_s));
        QCOMPARE(contactFullNameOrYou(*m_l10n, contact(u"7"_s, u"Mia"_s, u"Moss"_s), m_me), u"You"_s);
    }

    void invitations_data()
    {
        const QLContact a = contact(u"1"_s, u"Ann"_s, u"A"_s);
        const QLContact b = contact(u"2"_s, u"Bob"_s, u"B"_s);
        const QLContact c = contact(u"3"_s, u"Cat"_s, u"C"_s);
        const QLContact d = contact(u"4"_s, u"Dan"_s, u"D"_s);
        const QLContact me = contact(u"7"_s, u"Mia"_s, u"Moss"_s);
        const QLContact gone = contact(u"5"_s, u"Eve"_s, u"E"_s, false);

        // An invitee is optional because a chat may name someone whose contact can't be found;
        // such an entry is an empty optional and still takes its place in the sentence.
        QTest::addColumn<QLContact>("inviter");
        QTest::addColumn<Invited>("invited");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one") << a << Invited {b} << withIsolates(u"[Ann A] invited [Bob B] to the chat."_s);
        QTest::newRow("three") << a << Invited {b, c, d}
                               << withIsolates(u"[Ann A] invited [Bob B], [Cat C] and [Dan D] to the chat."_s);
        QTest::newRow("member invites two") << me << Invited {b, c}
                                            << withIsolates(u"You invited [Bob B] and [Cat C] to the chat."_s);
        // The inviter is dropped from the invitees: with Mia inviting Mia and Bob, only Bob is
        // left, so the line has no "and".
        QTest::newRow("member invites self too") << me << Invited {me, b} << withIsolates(u"You invited [Bob B] to the chat."_s);
        QTest::newRow("member invited") << a << Invited {me, b}
                                        << withIsolates(u"[Ann A] invited you and [Bob B] to the chat."_s);
        // The fallback wording is the program's own text, so it carries no isolates, unlike the
        // names beside it.
        QTest::newRow("unknown before last")
            << a << Invited {std::nullopt, b} << withIsolates(u"[Ann A] invited (Deactivated User) and [Bob B] to the chat."_s);
        QTest::newRow("unknown last is named")
            << a << Invited {b, std::nullopt} << withIsolates(u"[Ann A] invited [Bob B] and (Deactivated User) to the chat."_s);
        // Two isolates nest here: the inner one holds the name, the outer one holds name and label
        // together as a single item of the list.
        QTest::newRow("inactive invitee") << a << Invited {gone, b}
                                          << withIsolates(u"[Ann A] invited [[Eve E] (deactivated)] and [Bob B] to the chat."_s);
        QTest::newRow("inviter among invitees left out")
            << a << Invited {a, b, c} << withIsolates(u"[Ann A] invited [Bob B] and [Cat C] to the chat."_s);
    }
    void invitations()
    {
        QFETCH(QLContact, inviter);
        QFETCH(Invited, invited);
        QFETCH(QString, expected);
        QCOMPARE(invitedString(invited, *m_l10n, inviter, m_me), expected);
    }

    // A name holding a right-to-left override that it never closes (U+202E) reverses only itself: the
    // program's words around it, and the names after it, stay in order. The isolates draw nothing.
    void openOverrideInANameStaysInside_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("invitation line") << u"invitation"_s;
        QTest::newRow("one-line preview") << u"preview"_s;
        QTest::newRow("group names") << u"groups"_s;
    }
    void openOverrideInANameStaysInside()
    {
        QFETCH(QString, kind);
        // The override sits in the middle of the name, so its second half is reversed on screen
        // while everything after the name must not be.
        const QString evil = u"ZeroWidth"_s + QChar(0x202E) + u"colleague"_s;
        QString line;
        QString after;
        if (kind == u"invitation") {
            line = invitedString(Invited {contact(u"2"_s, u"Bob"_s, u"B"_s)}, *m_l10n, contact(u"1"_s, evil, u"One"_s), m_me);
            after = u" invited "_s;
        } else if (kind == u"preview") {
            line = textContentWithName(chatTextMessage(user(u"1"_s, evil, u"One"_s, true), 1, u"m"_s, u"hello there"_s), *m_l10n,
                                       m_me);
            after = u": "_s;
        } else {
            line = joinIsolated({evil, u"Night shift"_s});
            after = u", "_s;
        }
        // Checking starts at the program's first words after the name, because the reversed half
        // of the name would itself fail the order check.
        const qsizetype start = line.indexOf(after);
        QVERIFY(start > 0);
        QVERIFY2(inOrder(line, start, line.size() - 1), qPrintable(line));
        // Without the isolates the override runs on to the end of the line.
        QString bare = line;
        // Removes the isolate opener and closer and also U+202C, which ends an override; if that
        // one stayed, the override could still stop at the name.
        bare.remove(QChar(0x2068)).remove(QChar(0x2069)).remove(QChar(0x202C));
        // Shows that the measurement does notice a reversed line, so the passing check above means
        // something. The start is searched again because removing characters moved it.
        QVERIFY(!inOrder(bare, bare.indexOf(after), bare.size() - 1));

        const QFontMetricsF metrics(QGuiApplication::font());
        // Equal widths confirm that the isolates take no room in the application font, which the
        // caret comparison relies on.
        QCOMPARE(metrics.horizontalAdvance(ql::isolated(u"Bob B"_s)), metrics.horizontalAdvance(u"Bob B"_s));
    }

    // A deactivated member's name that opens a direction it never closes (an override, a right-to-left or
    // a left-to-right isolate) leaves the program's own "(deactivated)" where it stands, in a sentence
    // and as a member-list row, in English and in Arabic: the label reads as it does beside a plain name,
    // on the same side of the name.
    void deactivatedLabelStaysInPlace_data()
    {
        QTest::addColumn<QChar>("opener");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("sentence");
        // U+202E is the right-to-left override, U+2067 the right-to-left isolate and U+2066 the
        // left-to-right isolate. Three openers, two languages and two layouts make twelve rows.
        const QList<QPair<QChar, const char*>> openers {
            {QChar(0x202E), "U+202E"}, {QChar(0x2067), "U+2067"}, {QChar(0x2066), "U+2066"}};
        for (const auto& [opener, name] : openers) {
            for (const QString& language : {u"en"_s, u"ar"_s}) {
                QTest::addRow("%s, %s, sentence", name, qPrintable(language)) << opener << language << true;
                QTest::addRow("%s, %s, member row", name, qPrintable(language)) << opener << language << false;
            }
        }
    }
    void deactivatedLabelStaysInPlace()
    {
        QFETCH(QChar, opener);
        QFETCH(QString, language);
        QFETCH(bool, sentence);
        // The texts are looked up for the row's language, since the shared ones are English only.
        const auto texts = ql::lookupQLChatL10n(ql::LocaleId::parse(language));
        const bool rightToLeft = language == u"ar";
        // Builds the line with and without the opener in exactly the same way, so any difference
        // in reading comes from that one character. The last name is the anchor that labelReading
        // searches for.
        const auto shown = [&](const QString& first) {
            const QLContact former = contact(u"9"_s, first, u"Colleague"_s, false);
            if (!sentence)
                return fullNameActivated(former, *texts);
            return invitedString(Invited {former}, *texts, contact(u"2"_s, u"Dana"_s, u"Second"_s), m_me);
        };
        const QString label = texts->deactivated();
        const QString line = shown(opener + u"Former"_s);
        const QString plain = shown(u"Former"_s);
        // Must come before the readings: a label that isn't found would give them the index -1.
        QVERIFY(line.contains(label));
        QCOMPARE(labelReading(line, label, rightToLeft), labelReading(plain, label, rightToLeft));

        // As before, the name and the label closed and isolated as one: in English an override reversed the label.
        const QString name = opener + u"Former Colleague"_s;
        QString before = line;
        before.replace(ql::isolated(name) + u' ' + label, ql::closedDirections(name + u' ' + label));
        // A replace that finds nothing leaves the line unchanged, so this proves that the isolated
        // name followed by the label really occurs in it.
        QVERIFY(before != line);
        // Only the override in an English paragraph is required to read differently in this form;
        // for the other openers and for Arabic nothing is claimed.
        if (opener == QChar(0x202E) && !rightToLeft)
            QVERIFY(labelReading(before, label, rightToLeft) != labelReading(plain, label, rightToLeft));
    }

    void oneLineTexts()
    {
        const ChatUser ann = user(u"1"_s, u"Ann"_s, u"Bell"_s, true);
        QCOMPARE(textContentWithName(chatTextMessage(m_me, 1, u"m1"_s, u"hi"_s), *m_l10n, m_me), withIsolates(u"You: [hi]"_s));
        QCOMPARE(textContentWithName(chatTextMessage(ann, 1, u"m2"_s, u"yo"_s), *m_l10n, m_me),
                 withIsolates(u"[Ann Bell]: [yo]"_s));
        // A system message is returned as it is, with no author or colon in front.
        QCOMPARE(
            textContentWithName(chatSystemMessage(1, u"m3"_s, withIsolates(u"[Ann Bell] has joined the chat."_s)), *m_l10n, m_me),
            withIsolates(u"[Ann Bell] has joined the chat."_s));
        ChatViewMessage image = chatTextMessage(ann, 1, u"m4"_s, QString());
        image.kind = ChatViewMessageKind::image;
        try {
            // Expected to throw; reaching the next line means it returned a text, and the test
            // fails there.
            textContentWithName(image, *m_l10n, m_me);
            QFAIL("an image message has no one-line text");
        } catch (const ql::StateError& error) {
            QCOMPARE(QString::fromStdString(error.what()), u"Handle image"_s);
        }
    }

    void firstContentMessage()
    {
        const ChatViewMessage sent = chatTextMessage(m_me, 10, u"m1"_s, u"one"_s);
        const ChatViewMessage failed = chatTextMessage(m_me, 20, u"m2"_s, u"two"_s, ChatViewMessageStatus::error);
        const ChatViewMessage third = chatTextMessage(m_me, 5, u"m3"_s, u"three"_s);
        // The marker copies the creation time of its message, has its own fixed id and the system
        // author, and refers to the message only through its metadata.
        const ChatViewMessage marker = delivered(sent);
        QCOMPARE(marker.id, u"Last_Delivered_Message"_s);
        QCOMPARE(marker.author.id, u"system"_s);
        QCOMPARE(marker.createdAt, 10);
        QCOMPARE(marker.text, QString());
        QCOMPARE(marker.metadata.value(u"messageId"_s).toString(), u"m1"_s);

        // The marker and the failed message are passed over, so the third is found although it has
        // the earliest creation time.
        QCOMPARE(getFirstContentMessage({marker, failed, third}), std::optional<ChatViewMessage>(third));
        QCOMPARE(getFirstContentMessage({marker, failed}), std::nullopt);
        QCOMPARE(getFirstContentMessage({}), std::nullopt);
    }

    void chatNames_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("error");
        // An empty optional in this column means the name is accepted.
        const std::optional<QString> error = u"Please enter a chat name."_s;
        QTest::newRow("none") << std::optional<QString>() << error;
        QTest::newRow("empty") << std::optional<QString>(QString()) << error;
        // Only a missing or empty name is refused; three blanks pass because the name isn't
        // trimmed first.
        QTest::newRow("blanks") << std::optional<QString>(u"   "_s) << std::optional<QString>();
        QTest::newRow("name") << std::optional<QString>(u"Ops"_s) << std::optional<QString>();
    }
    void chatNames()
    {
        using Text = std::optional<QString>;
        QFETCH(Text, name);
        QFETCH(Text, error);
        QCOMPARE(validateChatName(name, *m_l10n), error);
    }

    void relativeLabels_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("expected");
        const QDateTime halfPastMidnight(QDate(2026, 3, 12), QTime(0, 30)); // a Thursday
        const QDateTime noon(QDate(2026, 3, 12), QTime(12, 0));
        // Only 40 minutes apart, yet the label is "Yesterday", because the calendar date decides
        // and not the hours passed.
        QTest::newRow("late the evening before")
            << halfPastMidnight << QDateTime(QDate(2026, 3, 11), QTime(23, 50)) << u"Yesterday"_s;
        QTest::newRow("earlier today") << halfPastMidnight << QDateTime(QDate(2026, 3, 12), QTime(0, 10)) << u"12:10 AM"_s;
        QTest::newRow("afternoon") << noon << QDateTime(QDate(2026, 3, 12), QTime(9, 5)) << u"9:05 AM"_s;
        // 25 and a half hours are one full day, but the date is two back, so the weekday is shown
        // instead of "Yesterday".
        QTest::newRow("one day, two dates back")
            << QDateTime(QDate(2026, 3, 12), QTime(0, 30)) << QDateTime(QDate(2026, 3, 10), QTime(23, 0)) << u"Tuesday"_s;
        QTest::newRow("three days") << noon << QDateTime(QDate(2026, 3, 9), QTime(8, 0)) << u"Monday"_s;
        // More than a week back, a weekday name would be ambiguous, so the date is expected. The
        // clocks in New York go forward on 8 March, and the span still exceeds eight full days.
        QTest::newRow("eight days") << noon << QDateTime(QDate(2026, 3, 4), QTime(8, 0)) << u"3/4/2026"_s;
        // Two hours ahead but past midnight, so the date again decides.
        QTest::newRow("later tomorrow, under a day")
            << QDateTime(QDate(2026, 3, 12), QTime(23, 0)) << QDateTime(QDate(2026, 3, 13), QTime(1, 0)) << u"Tomorrow"_s;
        // 44 hours ahead and two dates on: the future gets no weekday names, only the date.
        QTest::newRow("a day or more ahead") << noon << QDateTime(QDate(2026, 3, 14), QTime(8, 0)) << u"3/14/2026"_s;
    }
    void relativeLabels()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, time);
        QFETCH(QString, expected);
        QCOMPARE(formatComparing(now, time, *m_l10n), expected);
    }

    void yesterdayAndTomorrow()
    {
        const QDateTime ref(QDate(2026, 3, 12), QTime(0, 30));
        // 23 and a half hours earlier, on the previous date.
        QVERIFY(isYesterday(QDateTime(QDate(2026, 3, 11), QTime(1, 0)), ref));
        QVERIFY(!isYesterday(QDateTime(QDate(2026, 3, 12), QTime(1, 0)), ref));
        // 46 and a half hours ahead still counts as tomorrow, while midnight one hour later, in
        // the next check, no longer does.
        QVERIFY(isTomorrow(QDateTime(QDate(2026, 3, 13), QTime(23, 0)), ref));
        QVERIFY(!isTomorrow(QDateTime(QDate(2026, 3, 14), QTime(0, 0)), ref));
    }
};

#include "tst_sm_chat_display.moc"

} // namespace QL_FILE_SCOPE

// This main creates a GUI application, which the font, layout and metrics calls above need; the
// variant without a GUI would not provide it.
QTEST_MAIN(QL_FILE_SCOPE::TestChatDisplay)
