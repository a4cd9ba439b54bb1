/*
 * Checks percent encoding in both directions without a server. Tables of text and expected bytes
 * drive the encoders, and each result is decoded again, so a row holds only if both directions
 * agree. Further tests cover what encoders do not produce: literal plus signs, lower-case hex,
 * stray delimiters and malformed bytes.
 */
#include "kernel/errors.h"
#include "kernel/net/percent_encoding.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::net::QueryItems;

class TestPercentEncoding : public QObject {
    Q_OBJECT

private slots:
    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("empty") << QString() << QByteArray();
        // These characters and ASCII letters and digits pass through; other ASCII becomes a
        // percent sign and two upper-case hex digits.
        QTest::newRow("unreserved stay raw") << u"AZaz09-._~"_s << QByteArray("AZaz09-._~");
        QTest::newRow("plus, slash, equals") << u"a+b/c="_s << QByteArray("a%2Bb%2Fc%3D");
        QTest::newRow("space is %20") << u"a b"_s << QByteArray("a%20b");
        QTest::newRow("query delimiters") << u"&?#%"_s << QByteArray("%26%3F%23%25");
        QTest::newRow("sub-delimiters") << u"!$'()*,;:@"_s << QByteArray("%21%24%27%28%29%2A%2C%3B%3A%40");
        QTest::newRow("brackets and quotes") << u"[]\"<>\\^`{|}"_s << QByteArray("%5B%5D%22%3C%3E%5C%5E%60%7B%7C%7D");
        QTest::newRow("control characters") << u"\t\n"_s << QByteArray("%09%0A");
        QTest::newRow("two-byte UTF-8") << u"é"_s << QByteArray("%C3%A9");
        QTest::newRow("three-byte UTF-8") << u"€"_s << QByteArray("%E2%82%AC");
        // The character is a surrogate pair in UTF-16. It must be joined before conversion to give
        // one four-byte sequence.
        QTest::newRow("four-byte UTF-8") << u"😀"_s << QByteArray("%F0%9F%98%80");
        // Encoding does not detect earlier encoding: the percent becomes %25 and 2F stays, so one
        // decode gives back %2F rather than a slash.
        QTest::newRow("already encoded text is encoded again") << u"%2F"_s << QByteArray("%252F");
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(ql::net::percentEncode(text), encoded);
        QCOMPARE(ql::net::encodePathSegment(text), encoded);
        QCOMPARE(ql::net::percentDecode(encoded), text);
    }

    void queryAndForm_data()
    {
        QTest::addColumn<QueryItems>("items");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("none") << QueryItems {} << QByteArray();
        QTest::newRow("plus in a value") << QueryItems {{u"q"_s, u"p+1"_s}} << QByteArray("q=p%2B1");
        QTest::newRow("order kept, names repeat")
            << QueryItems {{u"b"_s, u"2"_s}, {u"a"_s, u"1"_s}, {u"b"_s, u"3"_s}} << QByteArray("b=2&a=1&b=3");
        // An empty value keeps its equals sign, so the second pair ends the result as "e=".
        QTest::newRow("delimiters inside names and values")
            << QueryItems {{u"a b"_s, u"x/y&z=1"_s}, {u"e"_s, QString()}} << QByteArray("a%20b=x%2Fy%26z%3D1&e=");
        QTest::newRow("non-ASCII") << QueryItems {{u"name"_s, u"Zoë"_s}} << QByteArray("name=Zo%C3%AB");
    }
    void queryAndForm()
    {
        QFETCH(QueryItems, items);
        QFETCH(QByteArray, encoded);
        QCOMPARE(ql::net::encodeQuery(items), encoded);
        QCOMPARE(ql::net::encodeForm(items), encoded);
        QCOMPARE(ql::net::decodeQuery(encoded), items);
        QCOMPARE(ql::net::decodeForm(encoded), items);
    }

    void decodingPlus()
    {
        // Only form decoding reads a plus as a space. The extra parentheses keep the commas inside
        // the braces from splitting the macro's arguments.
        QCOMPARE(ql::net::decodeForm("a+b=c+d"), (QueryItems {{u"a b"_s, u"c d"_s}}));
        QCOMPARE(ql::net::decodeQuery("a+b=c+d"), (QueryItems {{u"a+b"_s, u"c+d"_s}}));
        // The empty piece between the two ampersands is dropped, a name without an equals sign
        // gets an empty value, and only the first equals sign splits, leaving "1=2" whole.
        QCOMPARE(ql::net::decodeQuery("flag&&x=1=2"), (QueryItems {{u"flag"_s, QString()}, {u"x"_s, u"1=2"_s}}));
        QCOMPARE(ql::net::percentDecode("%c3%a9"), u"é"_s);
    }

    void decodingRejectsBrokenInput_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("lone percent") << QByteArray("a%");
        QTest::newRow("one hex digit") << QByteArray("a%2");
        QTest::newRow("not hex") << QByteArray("%zz");
        QTest::newRow("truncated UTF-8") << QByteArray("%C3");
        // C0 AF spells the slash, 2F, in two bytes where one suffices, which UTF-8 forbids.
        QTest::newRow("overlong UTF-8") << QByteArray("%C0%AF");
    }
    void decodingRejectsBrokenInput()
    {
        QFETCH(QByteArray, encoded);
        QVERIFY_THROWS_EXCEPTION(ql::FormatException, ql::net::percentDecode(encoded));
    }
};

#include "tst_percent_encoding.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestPercentEncoding)
