/*
 * Pins down how the id and date converters turn JSON into Qt values and back, and how ISO date
 * texts are parsed and written. For the converters, a table row names the one to use, and the test
 * slot picks the matching type and passes the JSON to a template helper. The helper gives back the
 * rewritten JSON or a text describing the exception, which is compared exactly. Several expected
 * values come from local times, so they hold only when the process runs at UTC+05:30.
 */
#include "kernel/errors.h"
#include "kernel/json/converters.h"
#include "kernel/json/iso_date.h"
#include "kernel/json/json.h"

#include <QTest>

#include <nlohmann/json.hpp>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::json::Json;

// Runs with TZ=Asia/Kolkata (UTC+05:30), so local and UTC fields differ.

namespace {

QByteArray dumped(const Json& json)
{
    return ql::json::dump(json);
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

QDateTime local(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

/// Reads with the converter and writes the result back.
template<typename Converter>
QByteArray roundTrip(const QByteArray& json)
{
    // Nothing is caught here, so input that a converter refuses leaves as an exception instead of
    // a result to compare.
    return dumped(Converter::write(Converter::read(ql::json::parse(json))));
}

// Flattens the outcome into one text so that a table column can hold it. A TypeError gives its
// bare message, while the other two kinds get their name in front. The value read is discarded,
// and "none" means that nothing was thrown. An exception of another kind passes through to the
// caller.
template<typename Converter>
QString failureOf(const QByteArray& json)
{
    try {
        Converter::read(ql::json::parse(json));
    } catch (const ql::RangeError& e) {
        return u"RangeError: "_s + QString::fromUtf8(e.what());
    } catch (const ql::TypeError& e) {
        return QString::fromUtf8(e.what());
    } catch (const ql::FormatException& e) {
        return u"FormatException: "_s + QString::fromUtf8(e.what());
    }
    return u"none"_s;
}

} // namespace

class TestJsonConverters : public QObject {
    Q_OBJECT

private slots:
    void roundTrips_data()
    {
        QTest::addColumn<QString>("converter");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("written");

        QTest::newRow("id integer") << u"id"_s << QByteArray("42") << QByteArray("42");
        // Decimal text is written back as a number, so a round trip drops the quotes.
        QTest::newRow("id decimal text") << u"id"_s << QByteArray("\"42\"") << QByteArray("42");
        QTest::newRow("id negative") << u"id"_s << QByteArray("-7") << QByteArray("-7");
        QTest::newRow("id 17 digits") << u"id"_s << QByteArray("16912345678901234") << QByteArray("16912345678901234");
        QTest::newRow("id with a letter") << u"id"_s << QByteArray("\"x7\"") << QByteArray("\"x7\"");
        // As an integer this id would come back as 7, which is a different id. The plus sign in
        // the next row would be lost in the same way.
        QTest::newRow("id with leading zero stays text") << u"id"_s << QByteArray("\"007\"") << QByteArray("\"007\"");
        QTest::newRow("id with plus sign stays text") << u"id"_s << QByteArray("\"+5\"") << QByteArray("\"+5\"");
        // This is 2^63, one more than the largest signed 64-bit integer, so it has to stay text to
        // keep its digits.
        QTest::newRow("id past 64 bits stays text")
            << u"id"_s << QByteArray("\"9223372036854775808\"") << QByteArray("\"9223372036854775808\"");
        QTest::newRow("id empty") << u"id"_s << QByteArray("\"\"") << QByteArray("\"\"");

        QTest::newRow("date Z with microseconds")
            << u"date"_s << QByteArray("\"2024-03-05T06:07:08.123456Z\"") << QByteArray("\"2024-03-05T06:07:08.123Z\"");
        // The offset is subtracted: 06:07:08 at +02:00 is 04:07:08 in UTC.
        QTest::newRow("date offset is converted to UTC")
            << u"date"_s << QByteArray("\"2024-03-05T06:07:08+02:00\"") << QByteArray("\"2024-03-05T04:07:08.000Z\"");
        // The final Z is added without a conversion. The local 06:07:08 is written as
        // 06:07:08.000Z, not as the UTC time 00:37:08.000Z, so the written text names another
        // instant than the one read.
        QTest::newRow("date without zone keeps its local fields")
            << u"date"_s << QByteArray("\"2024-03-05T06:07:08\"") << QByteArray("\"2024-03-05T06:07:08.000Z\"");
        // Instant 0 is midnight in UTC but 05:30 at UTC+05:30, and those local fields are what
        // gets written.
        QTest::newRow("date epoch milliseconds are local")
            << u"date"_s << QByteArray("0") << QByteArray("\"1970-01-01T05:30:00.000Z\"");
        // One millisecond before the epoch has to borrow from the seconds, minutes and hours:
        // 05:30:00.000 becomes 05:29:59.999.
        QTest::newRow("date negative epoch milliseconds")
            << u"date"_s << QByteArray("-1") << QByteArray("\"1970-01-01T05:29:59.999Z\"");

        // Digits past the millisecond are cut off. Rounding .999999 would carry into the next
        // second and give 06:07:09.000.
        QTest::newRow("text date with microseconds")
            << u"text date"_s << QByteArray("\"2024-03-05T06:07:08.999999Z\"") << QByteArray("\"2024-03-05T06:07:08.999Z\"");

        QTest::newRow("epoch milliseconds") << u"int date"_s << QByteArray("1700000000123") << QByteArray("1700000000123");
        // The limit itself is accepted. It equals 100,000,000 days of 86,400,000 ms, and the
        // failure table tries the value one above it.
        QTest::newRow("epoch limit") << u"int date"_s << QByteArray("8640000000000000") << QByteArray("8640000000000000");
    }
    void roundTrips()
    {
        QFETCH(QString, converter);
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, written);
        // The converter is a template argument, so the name from the row is mapped to a type by
        // hand. The last branch takes any remaining name, here "int date", so a further converter
        // needs its own branch before it.
        if (converter == u"id")
            QCOMPARE(roundTrip<ql::json::QLIdSerializer>(json), written);
        else if (converter == u"date")
            QCOMPARE(roundTrip<ql::json::QLDateTimeSerializer>(json), written);
        else if (converter == u"text date")
            QCOMPARE(roundTrip<ql::json::QLDateTimeSerializerFromString>(json), written);
        else
            QCOMPARE(roundTrip<ql::json::QLDateTimeSerializerFromInt>(json), written);
    }

    // Checks the values between reading and writing, which the round trips can't show: whether a
    // date is held as UTC or as local time, and that an integer id is held as text.
    void readsKeepUtcOrLocal()
    {
        // A single fraction digit counts tenths of a second, so .5 is 500 ms.
        const QDateTime z = ql::json::QLDateTimeSerializer::read(ql::json::parse("\"2024-03-05T06:07:08.5Z\""));
        QCOMPARE(z, utc(2024, 3, 5, 6, 7, 8, 500));
        QCOMPARE(z.timeSpec(), Qt::UTC);

        const QDateTime fromInt = ql::json::QLDateTimeSerializer::read(ql::json::parse("1700000000123"));
        QCOMPARE(fromInt.timeSpec(), Qt::LocalTime);
        // Reading as local time changes only the representation; the instant stays the given count
        // of milliseconds.
        QCOMPARE(fromInt.toMSecsSinceEpoch(), Q_INT64_C(1700000000123));
        QCOMPARE(ql::json::QLIdSerializer::read(ql::json::parse("42")), u"42"_s);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("converter");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("failure");

        QTest::newRow("date from bool") << u"date"_s << QByteArray("true") << u"Invalid type bool"_s;
        QTest::newRow("date from null") << u"date"_s << QByteArray("null") << u"Invalid type null"_s;
        // The general date converter takes text or an integer, but a real number is refused
        // instead of being truncated.
        QTest::newRow("date from real") << u"date"_s << QByteArray("1.5") << u"Invalid type double"_s;
        QTest::newRow("date from object") << u"date"_s << QByteArray("{}") << u"Invalid type object"_s;
        QTest::newRow("date from bad text") << u"date"_s << QByteArray("\"yesterday\"")
                                            << u"FormatException: Invalid date format yesterday"_s;
        // One past the limit fails with a RangeError, not a TypeError: the type is right and only
        // the value is not.
        QTest::newRow("date past the epoch limit") << u"date"_s << QByteArray("8640000000000001")
                                                   << u"RangeError: Milliseconds since 1970 out of range: 8640000000000001"_s;
        QTest::newRow("text date from integer") << u"text date"_s << QByteArray("0") << u"Invalid type int"_s;
        QTest::newRow("int date from text") << u"int date"_s << QByteArray("\"0\"") << u"Invalid type string"_s;
        // The value is whole, but the decimal point makes it a real in the parsed JSON, and the
        // kind decides.
        QTest::newRow("int date from real") << u"int date"_s << QByteArray("5.0") << u"Invalid type double"_s;
        QTest::newRow("int date before the limit") << u"int date"_s << QByteArray("-8640000000000001")
                                                   << u"RangeError: Milliseconds since 1970 out of range: -8640000000000001"_s;
        // This is 2^64 - 1, the largest unsigned 64-bit integer. The message has to show it
        // unsigned; read as a signed number it would appear as -1.
        QTest::newRow("int date far past the limit")
            << u"int date"_s << QByteArray("18446744073709551615")
            << u"RangeError: Milliseconds since 1970 out of range: 18446744073709551615"_s;
        QTest::newRow("id from bool") << u"id"_s << QByteArray("false") << u"Invalid type bool"_s;
        QTest::newRow("id from null") << u"id"_s << QByteArray("null") << u"Invalid type null"_s;
        QTest::newRow("id from real") << u"id"_s << QByteArray("4.2") << u"Invalid type double"_s;
        QTest::newRow("id from array") << u"id"_s << QByteArray("[1]") << u"Invalid type array"_s;
    }
    void failures()
    {
        QFETCH(QString, converter);
        QFETCH(QByteArray, json);
        QFETCH(QString, failure);
        QString got;
        if (converter == u"id")
            got = failureOf<ql::json::QLIdSerializer>(json);
        else if (converter == u"date")
            got = failureOf<ql::json::QLDateTimeSerializer>(json);
        else if (converter == u"text date")
            got = failureOf<ql::json::QLDateTimeSerializerFromString>(json);
        else
            got = failureOf<ql::json::QLDateTimeSerializerFromInt>(json);
        // Comparing the whole text checks the exception kind and its wording together.
        QCOMPARE(got, failure);
    }

    void isoParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");

        // Without a time the result is midnight, and without a zone it is local.
        QTest::newRow("date only") << u"2024-03-05"_s << local(2024, 3, 5, 0, 0, 0);
        QTest::newRow("blank before the time") << u"2024-03-05 06:07"_s << local(2024, 3, 5, 6, 7, 0);
        QTest::newRow("hours only, Z") << u"2024-03-05T06Z"_s << utc(2024, 3, 5, 6, 0, 0);
        QTest::newRow("compact") << u"20240305T060708Z"_s << utc(2024, 3, 5, 6, 7, 8);
        QTest::newRow("lower-case z") << u"2024-03-05T06:07:08z"_s << utc(2024, 3, 5, 6, 7, 8);
        // A comma works like a point before the fraction, and 25 hundredths become 250 ms.
        QTest::newRow("comma fraction") << u"2024-03-05T06:07:08,25"_s << local(2024, 3, 5, 6, 7, 8, 250);
        QTest::newRow("nanoseconds are truncated") << u"2024-03-05T06:07:08.987654321Z"_s << utc(2024, 3, 5, 6, 7, 8, 987);
        // A negative offset is added to reach UTC: 23:30 plus 1:30 is 01:00 on the following day.
        QTest::newRow("negative offset") << u"2024-03-05T23:30:00-0130"_s << utc(2024, 3, 6, 1, 0, 0);
        QTest::newRow("offset hours only") << u"2024-03-05T06:00:00+05"_s << utc(2024, 3, 5, 1, 0, 0);
        QTest::newRow("leap day") << u"2024-02-29T12:00:00Z"_s << utc(2024, 2, 29, 12, 0, 0);
        // A year of more than four digits is given with a sign and six digits, padded with a zero.
        QTest::newRow("six-digit year") << u"+012345-01-02T00:00:00Z"_s << utc(12345, 1, 2, 0, 0, 0);
    }
    void isoParsing()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QDateTime parsed = ql::json::parseIsoDateTime(text);
        QCOMPARE(parsed, expected);
        // Two QDateTime values for the same instant compare equal even if one is local and the
        // other UTC, so the spec is compared separately.
        QCOMPARE(parsed.timeSpec(), expected.timeSpec());
    }

    void isoRejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("words") << u"yesterday"_s;
        // 2023 is not a leap year; the same day in 2024 is among the accepted texts.
        QTest::newRow("no leap day") << u"2023-02-29"_s;
        QTest::newRow("month 13") << u"2024-13-01"_s;
        QTest::newRow("hour 24") << u"2024-03-05T24:00:00Z"_s;
        QTest::newRow("minute 60") << u"2024-03-05T06:60:00Z"_s;
        QTest::newRow("offset minutes 60") << u"2024-03-05T06:00:00+01:60"_s;
        // A zone is accepted only after a time, although a date alone is valid.
        QTest::newRow("zone without time") << u"2024-03-05Z"_s;
        // The text has to match to its end; a valid beginning is not enough.
        QTest::newRow("trailing text") << u"2024-03-05T06:07:08Zx"_s;
        QTest::newRow("three-digit year") << u"202-03-05"_s;
    }
    void isoRejects()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(ql::FormatException, ql::json::parseIsoDateTime(text));
    }

    void isoWriting_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("utc") << utc(2024, 3, 5, 6, 7, 8, 9) << u"2024-03-05T06:07:08.009Z"_s;
        QTest::newRow("local has no zone") << local(2024, 3, 5, 6, 7, 8, 9) << u"2024-03-05T06:07:08.009"_s;
        // The offset is 3600 seconds, so 06:07:08 is written as 05:07:08 in UTC and the original
        // offset is not kept.
        QTest::newRow("offset is written as UTC")
            << QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8), Qt::OffsetFromUTC, 3600) << u"2024-03-05T05:07:08.000Z"_s;
        QTest::newRow("five-digit year") << utc(12345, 1, 2, 0, 0, 0) << u"+012345-01-02T00:00:00.000Z"_s;
        QTest::newRow("year 800") << utc(800, 1, 2, 0, 0, 0) << u"0800-01-02T00:00:00.000Z"_s;
    }
    void isoWriting()
    {
        QFETCH(QDateTime, value);
        QFETCH(QString, text);
        QCOMPARE(ql::json::formatIsoDateTime(value), text);
        // Reading the text back has to give the same instant. For the row with an offset the
        // parsed value is in UTC, which still compares equal.
        QCOMPARE(ql::json::parseIsoDateTime(text), value);
    }

    // The server format writes the fields that the value holds and ends in Z whatever its spec.
    // One instant therefore gives two texts: 23:59:58 for the local value and, 5:30 earlier,
    // 18:29:58 once it is converted to UTC. A caller that wants true UTC text has to convert
    // first.
    void serverFormatUsesTheValuesOwnFields()
    {
        const QDateTime value = local(2024, 11, 30, 23, 59, 58, 7);
        QCOMPARE(ql::json::formatServerDate(value), u"2024-11-30T23:59:58.007Z"_s);
        // The function has to agree with QDateTime's own formatting under the published format
        // string, so that either can be used.
        QCOMPARE(ql::json::formatServerDate(value), value.toString(ql::json::serverDateFormat));
        QCOMPARE(ql::json::formatServerDate(value.toUTC()), u"2024-11-30T18:29:58.007Z"_s);
    }
};

#include "tst_json_converters.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestJsonConverters)
