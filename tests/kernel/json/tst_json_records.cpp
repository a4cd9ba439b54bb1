/*
 * Tests how whole records are read from JSON, written back, compared, hashed and printed, together
 * with the parser limits they rely on. JSON text goes through the parser into a record's fromJson,
 * and toJson followed by a dump gives text that is compared byte for byte. Failures pass through
 * one helper that turns an exception into a kind and a message, so tables can list both. The small
 * builders supply valid records that single tests then alter. The expected local dates need a
 * process running at UTC+05:30.
 */
#include "fixture_records.h"

#include "kernel/errors.h"
#include "kernel/json/array_entries.h"
#include "kernel/json/codec.h"
#include "kernel/json/json.h"
#include "kit/hostile_input.h"

#include <QFile>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::fixture::Chat;
using ql::fixture::Contact;
using ql::fixture::Kind;
using ql::fixture::Sample;
using ql::fixture::Token;
using ql::json::Json;

namespace {

// Loads a file below the source directory, whose path is fixed at compile time, so the working
// directory doesn't matter. A file that can't be opened ends the whole run through qFatal, because
// a test could not go on without its input.
Json fixture(const char* name)
{
    QFile file(QStringLiteral(QL_SOURCE_DIR "/tests/fixtures/json/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return ql::json::parse(file.readAll());
}

QByteArray dumped(const Json& json)
{
    return ql::json::dump(json);
}

/// The kind and message of the failure that `f` throws: "TypeError", "ArgumentError", "RangeError",
/// "FormatException", "StateError", or "none".
std::pair<QString, QString> failureOf(const std::function<void()>& f)
{
    // QString::fromUtf8 copies the bytes, so the text outlives the exception it came from.
    auto message = [](const std::exception& e) { return QString::fromUtf8(e.what()); };
    try {
        f();
    } catch (const ql::RangeError& e) {
        // Handlers are tried from top to bottom, so a class that derives from another one in this
        // list has to stand before its base, or the base would catch it and report the wrong kind.
        return {u"RangeError"_s, message(e)};
    } catch (const ql::ArgumentError& e) {
        return {u"ArgumentError"_s, message(e)};
    } catch (const ql::TypeError& e) {
        return {u"TypeError"_s, message(e)};
    } catch (const ql::StateError& e) {
        return {u"StateError"_s, message(e)};
    } catch (const ql::FormatException& e) {
        return {u"FormatException"_s, message(e)};
    }
    return {u"none"_s, {}};
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

Contact contact(QString id, QList<QString> groups = {})
{
    return Contact {std::move(id), u"Ada"_s, u"Byron"_s, std::move(groups), false, std::nullopt};
}

// Sets a channel, a kind and a creation time and leaves the other fields at their defaults. The
// time is in UTC, which the equality rows rely on.
Chat chat()
{
    Chat c;
    c.channel = u"ch"_s;
    c.kind = Kind::directory;
    c.createdAt = utc(2024, 3, 5, 6, 7, 8);
    return c;
}

} // namespace

class TestJsonRecords : public QObject {
    Q_OBJECT

private slots:
    void writerKeepsOrderAndNumberKinds()
    {
        // The keys are deliberately not in alphabetical order, so a writer that sorts them would
        // fail. 12.0 and 12 have to stay apart as real and integer, and the last number lies above
        // 2^53, where a double can no longer hold every integer.
        const QByteArray text = "{\"z\":1,\"a\":12.0,\"b\":12,\"t\":16912345678901234}";
        QCOMPARE(dumped(ql::json::parse(text)), text);

        const Sample sample = Sample::fromJson(ql::json::parse(text));
        QCOMPARE(sample.t, Q_INT64_C(16912345678901234));
        QCOMPARE(sample.a, 12.0);
        QCOMPARE(dumped(sample.toJson()), text);
    }

    void fullRecordReadsBackItsOwnJson()
    {
        const Json source = fixture("chat_full.json");
        const Chat chat = Chat::fromJson(source);
        // Comparing dumped text instead of values also checks the key order and whether numbers
        // are integers or reals. The next line then checks that reading the written form gives an
        // equal record.
        QCOMPARE(dumped(chat.toJson()), dumped(source));
        QCOMPARE(Chat::fromJson(chat.toJson()), chat);

        QCOMPARE(chat.kind, Kind::directory);
        // The set keeps the order in which its elements were inserted, so the ids are not sorted.
        QCOMPARE(chat.contactIds.values(), (QList<qint64> {3, 1, 2}));
        QVERIFY(chat.stamp && chat.stamp->isInteger());
        QCOMPARE(chat.stamp->toInteger(), Q_INT64_C(16912345678901234));
        // Ids are held as text whether or not they are numeric.
        QCOMPARE(chat.members->at(0).id, u"42"_s);
        QCOMPARE(chat.members->at(1).id, u"x7"_s);
        QCOMPARE(chat.createdAt, utc(2024, 3, 5, 6, 7, 8, 123));
        QCOMPARE(chat.createdAt.timeSpec(), Qt::UTC);
        QCOMPARE(chat.readAt->timeSpec(), Qt::LocalTime);
    }

    void integersAreTruncatedTowardZero_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("5.9") << QByteArray("5.9") << Q_INT64_C(5);
        QTest::newRow("-5.9") << QByteArray("-5.9") << Q_INT64_C(-5);
        QTest::newRow("12.9") << QByteArray("12.9") << Q_INT64_C(12);
        QTest::newRow("-3.5") << QByteArray("-3.5") << Q_INT64_C(-3);
        // An exponent makes this a real in JSON although its value is whole, so it takes the
        // truncating path too.
        QTest::newRow("exponent") << QByteArray("1e3") << Q_INT64_C(1000);
        QTest::newRow("largest") << QByteArray("9223372036854775807") << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << QByteArray("-9223372036854775808") << std::numeric_limits<qint64>::min();
        // A double holds -2^63 exactly, so the lower bound has to be inclusive for reals as well.
        // The upper bound differs: the largest qint64, 2^63 - 1, has no exact double.
        QTest::newRow("real at the minimum") << QByteArray("-9223372036854775808.0") << std::numeric_limits<qint64>::min();
        QTest::newRow("exponent at the minimum") << QByteArray("-9.223372036854775808e18") << std::numeric_limits<qint64>::min();
        QTest::newRow("17 digits") << QByteArray("16912345678901234") << Q_INT64_C(16912345678901234);
    }
    void integersAreTruncatedTowardZero()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, expected);
        QCOMPARE(ql::json::read<qint64>(ql::json::parse(json)), expected);
    }

    void integerFailures_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        // The limit is about 9.22e18, so 9.3e18 is just outside it and must fail instead of being
        // converted, since such a cast is undefined in C++.
        QTest::newRow("real too large") << QByteArray("9.3e18") << u"RangeError"_s;
        QTest::newRow("real too small") << QByteArray("-9.3e18") << u"RangeError"_s;
        // 2^63 fits in an unsigned 64-bit integer but not in a qint64, so it needs a range check
        // and not a plain cast, which would turn it negative. The next row, 2^64, doesn't fit in
        // either type.
        QTest::newRow("integer too large") << QByteArray("9223372036854775808") << u"RangeError"_s;
        QTest::newRow("integer too large for 64 unsigned bits") << QByteArray("18446744073709551616") << u"RangeError"_s;
        // Both round to the real -2^63, yet neither is that integer.
        QTest::newRow("integer one below the minimum") << QByteArray("-9223372036854775809") << u"RangeError"_s;
        // Doubles just below -2^63 are 2048 apart. A distance of 1024 is a tie, which rounds to
        // the even neighbour, -2^63, so the digits themselves have to be considered and not only
        // the rounded real.
        QTest::newRow("integer 1024 below the minimum") << QByteArray("-9223372036854776832") << u"RangeError"_s;
        QTest::newRow("integer far below the minimum") << QByteArray("-92233720368547758080") << u"RangeError"_s;
        QTest::newRow("text") << QByteArray("\"5\"") << u"TypeError"_s;
        QTest::newRow("bool") << QByteArray("true") << u"TypeError"_s;
    }
    void integerFailures()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        QCOMPARE(failureOf([&] { ql::json::read<qint64>(ql::json::parse(json)); }).first, failure);
    }

    void nestingDepthIsLimited_data()
    {
        using ql::test::nestedJsonArrays;
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::newRow("128 arrays") << nestedJsonArrays(128, "1") << true;
        QTest::newRow("129 arrays") << nestedJsonArrays(129, "1") << false;
        // Objects count as levels like arrays: 127 arrays around one object make 128, which is
        // just allowed.
        QTest::newRow("128 arrays and objects") << nestedJsonArrays(127, "{\"a\":1}") << true;
        QTest::newRow("129 arrays and objects") << nestedJsonArrays(128, "{\"a\":1}") << false;
        QTest::newRow("100,000 arrays") << nestedJsonArrays(100'000) << false;
        // The closing brackets are missing too, yet the test expects the message about depth. The
        // limit therefore has to act while reading, before the end of the text is reached.
        QTest::newRow("100,000 unclosed arrays") << QByteArray(100'000, '[') << false;
        // Brackets inside a string are plain characters and add no depth.
        QTest::newRow("brackets in a text") << "[\"" + QByteArray(100'000, '[') + "\"]" << true;
        // The outer array plus 127 levels gives 128 for either sibling. A counter that didn't go
        // down at a closing bracket would reach 255 and refuse the text.
        QTest::newRow("siblings do not add up") << "[" + nestedJsonArrays(127) + "," + nestedJsonArrays(127) + "]" << true;
    }
    void nestingDepthIsLimited()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QCOMPARE(ql::json::tryParse(json).has_value(), readable);
        // Writing the value back has to give the input bytes, so readable rows must be in the
        // writer's compact form. A failing QCOMPARE returns only from this lambda; Qt Test still
        // records the failure.
        const auto [kind, message] = failureOf([&] {
            const Json value = ql::json::parse(json);
            QCOMPARE(dumped(Json(value)), json);
        });
        QCOMPARE(kind, readable ? u"none"_s : u"FormatException"_s);
        if (!readable)
            QVERIFY2(message.contains(u"nested deeper than 128 levels"_s), qPrintable(message));
    }

    // The library's lexer ends its input at a NUL byte; every reader of outside JSON must still refuse
    // text with a NUL anywhere, as the alert-list scanner does.
    void nulByteRefusesTheText_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        // The size is passed explicitly because a QByteArray built from a plain C string would end
        // at the first NUL, and the rows would lose the very bytes they test.
        const auto bytes = [](const char* text, qsizetype size) { return QByteArray(text, size); };
        QTest::newRow("array, then NULs") << bytes(" [ ]\0\0\0", 7) << false;
        QTest::newRow("array, NUL, then more text") << bytes("[1]\0[2]", 7) << false;
        QTest::newRow("object, NUL, then garbage") << bytes("{}\0\xff{", 5) << false;
        QTest::newRow("number, then one NUL") << bytes("7\0", 2) << false;
        QTest::newRow("NUL before the value") << bytes("\0[]", 3) << false;
        QTest::newRow("NUL inside a text") << bytes("[\"a\0b\"]", 7) << false;
        // The escape consists of six ordinary characters, so the text contains no NUL byte
        // although the string it describes does.
        QTest::newRow("escaped NUL inside a text") << QByteArray("[\"a\\u0000b\"]") << true;
        QTest::newRow("array, then blanks") << QByteArray(" [ ] \r\n\t") << true;
    }
    void nulByteRefusesTheText()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QCOMPARE(ql::json::tryParse(json).has_value(), readable);
        QCOMPARE(failureOf([&] { (void)ql::json::parse(json); }).first, readable ? u"none"_s : u"FormatException"_s);
        // The alert list reads each element of the scan on its own.
        const auto entries = ql::json::arrayEntries(json);
        // The scan and the parsing of its entries must both succeed. For an empty array all_of is
        // true, so " [ ] " followed by blanks counts as readable. A readable row has to be an
        // array, as the scan splits an array into its elements.
        const bool listReadable = entries && std::all_of(entries->cbegin(), entries->cend(), [](QByteArrayView entry) {
                                      return ql::json::tryParse(entry).has_value();
                                  });
        QCOMPARE(listReadable, readable);
    }

    void readerFailures_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("messagePart");

        const QByteArray ada = "{\"id\":1,\"firstName\":\"A\",\"surname\":\"B\"}";
        // Builds a Chat with its required members in place, so that only the appended part can
        // fail. That part has to begin with a comma.
        auto chatWith = [](const QByteArray& members) {
            return "{\"channel\":\"c\",\"kind\":\"INCIDENT\",\"createdAt\":0" + members + "}";
        };
        QTest::newRow("string where a number is required")
            << chatWith(",\"joinedAt\":\"12\"") << u"TypeError"_s << u"Chat \"joinedAt\": expected number, got string"_s;
        QTest::newRow("missing required") << QByteArray("{\"kind\":\"INCIDENT\",\"createdAt\":0}") << u"TypeError"_s
                                          << u"Chat \"channel\": required value is missing"_s;
        QTest::newRow("null required") << QByteArray("{\"channel\":null,\"kind\":\"INCIDENT\",\"createdAt\":0}") << u"TypeError"_s
                                       << u"Chat \"channel\": required value is null"_s;
        QTest::newRow("missing required with converter") << QByteArray("{\"channel\":\"c\",\"kind\":\"INCIDENT\"}")
                                                         << u"TypeError"_s << u"Chat \"createdAt\": required value is missing"_s;
        // The C++ field is lastName but its JSON key is surname. Input under the field name counts
        // as missing, and the message gives the JSON key.
        QTest::newRow("renamed key looked up by its JSON key")
            << chatWith(",\"members\":[{\"id\":1,\"firstName\":\"A\",\"lastName\":\"B\"}]") << u"TypeError"_s
            << u"Contact \"surname\": required value is missing"_s;
        QTest::newRow("nested record not an object")
            << chatWith(",\"token\":\"abc\"") << u"TypeError"_s << u"Chat \"token\": expected object, got string"_s;
        QTest::newRow("list not an array") << chatWith(",\"members\":" + ada) << u"TypeError"_s
                                           << u"Chat \"members\": expected array, got object"_s;
        // Positions in messages count from zero, so [1] is the null after the valid contact.
        QTest::newRow("list with a null element") << chatWith(",\"members\":[" + ada + ",null]") << u"TypeError"_s
                                                  << u"Chat \"members\"[1]: expected object, got null"_s;
        QTest::newRow("scalar list with a null element")
            << chatWith(",\"members\":[{\"id\":1,\"firstName\":\"A\",\"surname\":\"B\",\"groupsName\":[\"x\",null]}]")
            << u"TypeError"_s << u"Contact \"groupsName\"[1]: expected string, got null"_s;
        QTest::newRow("unknown enum text")
            << QByteArray("{\"channel\":\"c\",\"kind\":\"GROUP\",\"createdAt\":0}") << u"ArgumentError"_s
            << u"Chat \"kind\": \"GROUP\" is not one of the supported values: INCIDENT, DIRECTORY, VIDEO_CALL"_s;
        // Optional covers absent and null only. Unknown text still fails, and the comparison is
        // case-sensitive: "incident" is not INCIDENT.
        QTest::newRow("unknown enum text in an optional member")
            << chatWith(",\"previousKind\":\"incident\"") << u"ArgumentError"_s << u"\"incident\" is not one of"_s;
        QTest::newRow("map value of the wrong type")
            << chatWith(",\"labels\":{\"a\":1}") << u"TypeError"_s << u"Chat \"labels\"[\"a\"]: expected string, got int"_s;
        // When a converter throws, the record adds the place to the message and keeps the kind of
        // the exception.
        QTest::newRow("bool where a date is required")
            << QByteArray("{\"channel\":\"c\",\"kind\":\"INCIDENT\",\"createdAt\":true}") << u"TypeError"_s
            << u"Invalid type bool (at Chat \"createdAt\")"_s;
        // A null in a required member with a converter reaches the converter, which refuses it in
        // its own words. Without a converter, as for the channel above, the record reports the
        // null itself.
        QTest::newRow("null where a date is required")
            << QByteArray("{\"channel\":\"c\",\"kind\":\"INCIDENT\",\"createdAt\":null}") << u"TypeError"_s
            << u"Invalid type null"_s;
        QTest::newRow("date text that does not parse")
            << QByteArray("{\"channel\":\"c\",\"kind\":\"INCIDENT\",\"createdAt\":\"2024-02-30T00:00:00Z\"}")
            << u"FormatException"_s << u"Invalid date format 2024-02-30T00:00:00Z (at Chat \"createdAt\")"_s;
        QTest::newRow("real where epoch milliseconds are required")
            << chatWith(",\"readAt\":1.5") << u"TypeError"_s << u"Invalid type double (at Chat \"readAt\")"_s;
        // The place named is that of the innermost record, Contact, not the path from Chat down to
        // it.
        QTest::newRow("nested failure deep in a list")
            << chatWith(",\"members\":[" + ada + ",{\"id\":true,\"firstName\":\"A\",\"surname\":\"B\"}]") << u"TypeError"_s
            << u"Invalid type bool (at Contact \"id\")"_s;
        QTest::newRow("not an object") << QByteArray("[]") << u"TypeError"_s << u"Chat: expected object, got array"_s;
    }
    void readerFailures()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        QFETCH(QString, messagePart);

        // Assigned only if fromJson returns, so an empty result afterwards shows that no half-read
        // record got out.
        std::optional<Chat> result;
        const auto [kind, message] = failureOf([&] { result = Chat::fromJson(ql::json::parse(json)); });
        QCOMPARE(kind, failure);
        // Some rows list only part of the message, so this looks for the part instead of comparing
        // the whole.
        QVERIFY2(message.contains(messagePart), qPrintable(message));
        QVERIFY(!result);
    }

    void defaultsAndOptionals()
    {
        const Chat chat = Chat::fromJson(fixture("chat_minimal.json"));
        QVERIFY(!chat.previousKind);
        QVERIFY(!chat.joinedAt);
        QCOMPARE(chat.score, 0.0);
        QVERIFY(chat.labels.isEmpty());
        QVERIFY(chat.contactIds.isEmpty());
        QVERIFY(!chat.members);
        // Epoch milliseconds are read as local time, which is why the same value appears further
        // down as 05:30 in the written JSON.
        QCOMPARE(chat.createdAt, QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime));
        QCOMPARE(chat.createdAt.timeSpec(), Qt::LocalTime);

        // Every key in field order; absent values as null, defaults as themselves; unknown keys dropped.
        QCOMPARE(dumped(chat.toJson()),
                 QByteArray("{\"channel\":\"ch-2\",\"kind\":\"INCIDENT\",\"previousKind\":null,\"joinedAt\":null,"
                            "\"score\":0.0,\"labels\":{},\"contactIds\":[],\"members\":null,"
                            "\"createdAt\":\"1970-01-01T05:30:00.000Z\",\"readAt\":null,\"stamp\":null,\"token\":null}"));

        // Null reads like absent, for defaults and optionals alike.
        const Contact nulls = Contact::fromJson(ql::json::parse(
            "{\"id\":42,\"firstName\":\"A\",\"surname\":\"B\",\"groupsName\":null,\"smUser\":null,\"awayMessage\":null}"));
        QCOMPARE(nulls.groups, QList<QString>());
        QCOMPARE(nulls.smUser, false);
        QVERIFY(!nulls.awayMessage);
        // A default that replaced a null is written as itself, [] or false, while an empty
        // optional is written as null again.
        QCOMPARE(dumped(nulls.toJson()),
                 QByteArray("{\"id\":42,\"firstName\":\"A\",\"surname\":\"B\",\"groupsName\":[],\"smUser\":false,"
                            "\"awayMessage\":null}"));
    }

    void setsCollapseDuplicates()
    {
        const Chat c = Chat::fromJson(
            ql::json::parse("{\"channel\":\"c\",\"kind\":\"INCIDENT\",\"createdAt\":0,\"contactIds\":[5,1,5,2.7]}"));
        // Duplicates are dropped after conversion and the first position counts: 5, 1, 5, 2.7
        // becomes 5, 1, 2, with 2.7 truncated to 2.
        QCOMPARE(c.contactIds.values(), (QList<qint64> {5, 1, 2}));
    }

    void numbersKeepTheirKind()
    {
        // The record is a temporary, but the lambda returns the number by value, so it is copied
        // before the record is gone. The dereference requires a stamp that isn't null.
        auto stampOf = [](const char* stamp) {
            return *Chat::fromJson(ql::json::parse(QByteArray("{\"channel\":\"c\",\"kind\":\"INCIDENT\","
                                                              "\"createdAt\":0,\"stamp\":")
                                                   + stamp + "}"))
                        .stamp;
        };
        QVERIFY(!stampOf("7.0").isInteger());
        QVERIFY(stampOf("7").isInteger());
        // Numbers of equal value but different kind are unequal, since they are written
        // differently: 7.0 and 7.
        QVERIFY(stampOf("7.0") != stampOf("7"));
        QCOMPARE(stampOf("7.25").toDouble(), 7.25);
        QCOMPARE(dumped(ql::json::write(stampOf("7.0"))), QByteArray("7.0"));
    }

    void equalityAndHash_data()
    {
        QTest::addColumn<Chat>("a");
        QTest::addColumn<Chat>("b");
        QTest::addColumn<bool>("equal");

        const Chat base = chat();
        QTest::newRow("identical") << base << chat() << true;

        Chat listed = base, reordered = base, emptyList = base;
        listed.members = QList<Contact> {contact(u"1"_s), contact(u"2"_s)};
        reordered.members = QList<Contact> {contact(u"2"_s), contact(u"1"_s)};
        emptyList.members = QList<Contact> {};
        QTest::newRow("same list") << listed << Chat(listed) << true;
        QTest::newRow("list order differs") << listed << reordered << false;
        // An absent list is written as null and an empty one as [], so the two must not compare
        // equal.
        QTest::newRow("absent list and empty list") << base << emptyList << false;

        Chat nestedA = listed, nestedB = listed;
        nestedA.members = QList<Contact> {contact(u"1"_s, {u"a"_s, u"b"_s})};
        nestedB.members = QList<Contact> {contact(u"1"_s, {u"b"_s, u"a"_s})};
        QTest::newRow("nested list order differs") << nestedA << nestedB << false;

        // Unlike lists, sets are equal whatever the insertion order, even though they keep that
        // order when written.
        Chat setA = base, setB = base;
        setA.contactIds = {1, 2, 3};
        setB.contactIds = {3, 1, 2};
        QTest::newRow("sets in another order") << setA << setB << true;

        Chat mapA = base, mapB = base;
        mapA.labels = {{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}};
        mapB.labels = {{u"b"_s, u"2"_s}, {u"a"_s, u"1"_s}};
        QTest::newRow("maps built in another order") << mapA << mapB << true;
        // Changing the map here doesn't affect the row above, because the table stores copies of
        // the values streamed into it.
        mapB.labels[u"b"_s] = u"3"_s;
        QTest::newRow("map value differs") << mapA << mapB << false;

        // QDateTime's own comparison would call these two equal. The record has to tell them apart
        // by their spec too, as one would print a Z and the other would not.
        Chat local = base;
        local.createdAt = base.createdAt.toLocalTime();
        QTest::newRow("same instant, UTC and local") << base << local << false;

        Chat kind = base;
        kind.kind = Kind::video;
        QTest::newRow("enum differs") << base << kind << false;

        Chat noneStamp = base, zeroStamp = base;
        zeroStamp.stamp = ql::json::Number(0);
        QTest::newRow("none and zero") << noneStamp << zeroStamp << false;
    }
    void equalityAndHash()
    {
        QFETCH(Chat, a);
        QFETCH(Chat, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        QCOMPARE(a != b, !equal);
        if (equal)
            QCOMPARE(qHash(a, 7), qHash(b, 7));
        else
            QVERIFY(qHash(a) != qHash(b)); // not required, but a hash that ignores a field would show here
    }

    void recordsWorkInHashedSets()
    {
        // The set finds the duplicate through both qHash and ==, so two separately built but equal
        // contacts count once.
        QSet<Contact> set {contact(u"1"_s), contact(u"1"_s), contact(u"2"_s)};
        QCOMPARE(set.size(), 2);
    }

    // This record's equality leaves out readAt: one receipt has it and the other doesn't, yet they
    // are equal and hash alike. The contact id 7 and the text "7" also read as the same id, and
    // both would be written as a number. The text form still prints readAt.
    void recordWithItsOwnEquality()
    {
        const auto a = ql::fixture::Receipt::fromJson(ql::json::parse("{\"messageId\":\"m\",\"contactId\":7,\"readAt\":1}"));
        const auto b = ql::fixture::Receipt::fromJson(ql::json::parse("{\"messageId\":\"m\",\"contactId\":\"7\"}"));
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        QCOMPARE(dumped(b.toJson()), QByteArray("{\"messageId\":\"m\",\"contactId\":7,\"readAt\":null}"));
        QCOMPARE(a.toString(), u"Receipt(messageId: m, contactId: 7, readAt: 1)"_s);
    }

    void textForm()
    {
        const Token token = Token::fromJson(ql::json::parse(
            "{\"grantDate\":\"2024-03-05T06:07:08.123456Z\",\"expireDate\":\"2024-03-06T00:00:00\",\"value\":\"s3cr3t\"}"));
        const QString tokenText = token.toString();
        // The three fields show three rules: microseconds are cut to milliseconds, a time without
        // a zone prints no Z, and the value is replaced by asterisks.
        QCOMPARE(tokenText, u"Token(grantDate: 2024-03-05T06:07:08.123Z, expireDate: 2024-03-06T00:00:00.000, value: ****)"_s);
        QVERIFY(!tokenText.contains(u"s3cr3t"));

        Chat c = chat();
        c.score = 48;
        c.labels = {{u"k"_s, u"v"_s}};
        c.contactIds = {2, 1};
        c.members = QList<Contact> {contact(u"7"_s, {u"ops"_s})};
        c.stamp = ql::json::Number(1.5);
        c.token = token;
        // Nested records print through their own text form, so the token stays masked inside a
        // chat. The real 48 prints as 48.0, the enum by its C++ name instead of its JSON text, and
        // the set in insertion order. Fields appear under their C++ names, such as lastName.
        QCOMPARE(c.toString(), u"Chat(channel: ch, kind: Kind.directory, previousKind: null, joinedAt: null, score: 48.0, "
                               "labels: {k: v}, contactIds: {2, 1}, "
                               "members: [Contact(id: 7, firstName: Ada, lastName: Byron, groups: [ops], smUser: false, "
                               "awayMessage: null)], createdAt: 2024-03-05T06:07:08.000Z, readAt: null, stamp: 1.5, "
                               "token: Token(grantDate: 2024-03-05T06:07:08.123Z, expireDate: 2024-03-06T00:00:00.000, "
                               "value: ****))"_s);
    }

    // Expects a record that lists one JSON key twice to fail with a StateError when it is used.
    // The message has to contain the record's name so that the faulty declaration can be found.
    void listingAKeyTwiceFailsOnFirstUse()
    {
        const auto [kind, message] = failureOf([] { ql::fixture::SameKeyTwice().toJson(); });
        QCOMPARE(kind, u"StateError"_s);
        QVERIFY2(message.contains(u"SameKeyTwice"), qPrintable(message));
    }
};

#include "tst_json_records.moc"

} // namespace QL_FILE_SCOPE

// Runs the tests with a QCoreApplication, so no display is needed. The macro defines main(), which
// has to be outside the namespace, hence the qualified class name.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestJsonRecords)
