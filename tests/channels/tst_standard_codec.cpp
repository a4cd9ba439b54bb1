/*
 * Pins the binary message format byte by byte and checks that the decoder refuses whatever departs
 * from it. Tables pair values with their exact bytes and are run in both directions, first for
 * plain values, then for method calls and reply envelopes, which are built from such values.
 * Further tests cover limits: nesting depth, sizes larger than the message, cut messages and type
 * codes added by users of the codec. The tests share no state, so they can run in any order.
 */
#include "ql_platform_channels/standard_message_codec.h"
#include "ql_platform_channels/standard_method_codec.h"

#include "kit/forked_child.h"

#include <QTest>

#include <cmath>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::channels;

namespace {

// Spaces in the text are for the reader and separate type byte, size, padding and content; they
// are removed before conversion.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

EncodableValue text(const char* utf8)
{
    return EncodableValue(QString::fromUtf8(utf8));
}

// Wraps a null value in one-element lists: depth 0 gives null itself, depth 2 gives a list holding
// a list holding null.
EncodableValue nested(int depth)
{
    EncodableValue value;
    for (int i = 0; i < depth; ++i)
        value = EncodableValue(EncodableList {value});
    return value;
}

} // namespace

class TestStandardCodec : public QObject {
    Q_OBJECT

private slots:
    // A value is a type byte followed by its content, with numbers stored low byte first. Sizes
    // and counts come before the content, and zero bytes pad 64-bit reals and number arrays to a
    // multiple of their element size.
    void valuesAndBytes_data()
    {
        QTest::addColumn<EncodableValue>("value");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("null") << EncodableValue() << hex("00");
        QTest::newRow("true") << EncodableValue(true) << hex("01");
        QTest::newRow("false") << EncodableValue(false) << hex("02");
        QTest::newRow("int32 1") << EncodableValue(qint32(1)) << hex("03 01000000");
        QTest::newRow("int32 -1") << EncodableValue(qint32(-1)) << hex("03 ffffffff");
        QTest::newRow("int32 min") << EncodableValue(std::numeric_limits<qint32>::min()) << hex("03 00000080");
        // 4294967296 does not fit 32 bits, so it takes type 04 with eight bytes; the fifth byte
        // holds the 1. The next row, -2147483649, is the first negative number that needs this
        // form.
        QTest::newRow("int64 2^32") << EncodableValue(qint64(1) << 32) << hex("04 0000000001000000");
        QTest::newRow("int64 -2^31-1") << EncodableValue(qint64(-2147483649LL)) << hex("04 ffffff7fffffffff");
        QTest::newRow("int64 min") << EncodableValue(std::numeric_limits<qint64>::min()) << hex("04 0000000000000080");
        // The type byte sits at offset 0, so seven zero bytes follow to let the number start at
        // offset 8.
        QTest::newRow("float64 aligned to 8") << EncodableValue(1.0) << hex("06 00000000000000 000000000000f03f");
        QTest::newRow("float64 negative") << EncodableValue(-2.5) << hex("06 00000000000000 00000000000004c0");
        QTest::newRow("empty string") << text("") << hex("07 00");
        QTest::newRow("ascii string") << text("hello") << hex("07 05 68656c6c6f");
        // The size counts UTF-8 bytes and not characters: two characters of two and three bytes
        // give 5.
        QTest::newRow("non-ASCII string") << text("\xc3\xa9\xe2\x82\xac") << hex("07 05 c3a9e282ac");
        QTest::newRow("emoji string") << text("\xf0\x9f\x98\x80") << hex("07 04 f09f9880");
        // A leading U+FEFF is part of the text. A decoder that took it for a byte order mark would
        // drop it, and the value would not compare equal.
        QTest::newRow("string starting with U+FEFF") << EncodableValue(QChar(0xfeff) + u"a"_s) << hex("07 04 efbbbf 61");
        // From here the rows stand on both sides of each change in the size field. Up to 253 a
        // single byte is enough; 254 and 255 are markers for a following 16-bit or 32-bit size. So
        // 254 is written as fe fe00, 65535 as fe ffff and 65536 as ff 00000100.
        QTest::newRow("253-byte string: one size byte")
            << EncodableValue(QString(253, u'a')) << hex("07 fd") + QByteArray(253, 'a');
        QTest::newRow("254-byte string: 254 + uint16")
            << EncodableValue(QString(254, u'a')) << hex("07 fe fe00") + QByteArray(254, 'a');
        QTest::newRow("65535 bytes: 254 + uint16")
            << EncodableValue(QByteArray(65535, 'x')) << hex("08 fe ffff") + QByteArray(65535, 'x');
        QTest::newRow("65536 bytes: 255 + uint32")
            << EncodableValue(QByteArray(65536, 'x')) << hex("08 ff 00000100") + QByteArray(65536, 'x');
        QTest::newRow("bytes") << EncodableValue(QByteArray("\x01\x02\x03", 3)) << hex("08 03 010203");
        QTest::newRow("empty bytes") << EncodableValue(QByteArray()) << hex("08 00");
        // Type and count take offsets 0 and 1, so two zero bytes bring the first element to offset
        // 4. The arrays of 8-byte elements need six to reach offset 8.
        QTest::newRow("int32 array aligned to 4")
            << EncodableValue(std::vector<qint32> {1, -1}) << hex("09 02 0000 01000000 ffffffff");
        QTest::newRow("int64 array aligned to 8")
            << EncodableValue(std::vector<qint64> {1}) << hex("0a 01 000000000000 0100000000000000");
        QTest::newRow("float64 array aligned to 8")
            << EncodableValue(std::vector<double> {0.5}) << hex("0b 01 000000000000 000000000000e03f");
        QTest::newRow("float32 array aligned to 4") << EncodableValue(std::vector<float> {1.0f}) << hex("0e 01 0000 0000803f");
        // The padding is written even when no element follows, so a reader has to skip it before
        // it looks at the count.
        QTest::newRow("empty int32 array") << EncodableValue(std::vector<qint32> {}) << hex("09 00 0000");
        QTest::newRow("empty list") << EncodableValue(EncodableList {}) << hex("0c 00");
        QTest::newRow("empty map") << EncodableValue(EncodableMap {}) << hex("0d 00");
        // A single int32 is not aligned, unlike the elements of an array: here its four bytes
        // start at offset 3.
        QTest::newRow("list of int, text, null")
            << EncodableValue(EncodableList {EncodableValue(qint32(1)), text("a"), EncodableValue()})
            << hex("0c 03 03 01000000 07 01 61 00");
        // The count is the number of pairs, and key and value follow one another without a
        // separator: 07 01 61 is the key "a", 01 its value true, 03 01000000 the key 1 and 0c 01
        // 02 its value, a list holding false.
        QTest::newRow("map with text and integer keys, in order")
            << EncodableValue(EncodableMap {{text("a"), EncodableValue(true)},
                                            {EncodableValue(qint32(1)), EncodableValue(EncodableList {EncodableValue(false)})}})
            << hex("0d 02 07 01 61 01 03 01000000 0c 01 02");
        // Alignment is counted from the start of the message, not of the nested value.
        QTest::newRow("float64 inside a list")
            << EncodableValue(EncodableList {EncodableValue(1.5)}) << hex("0c 01 06 0000000000 000000000000f83f");
        QTest::newRow("map of list of map") << EncodableValue(EncodableMap {
            {text("k"), EncodableValue(EncodableList {EncodableValue(EncodableMap {{EncodableValue(), EncodableValue()}})})}})
                                            << hex("0d 01 07 01 6b 0c 01 0d 01 00 00");
    }

    void valuesAndBytes()
    {
        QFETCH(EncodableValue, value);
        QFETCH(QByteArray, bytes);
        // Comparing spaced hex texts instead of raw bytes makes a failure readable.
        QCOMPARE(StandardMessageCodec::encode(value).toHex(' '), bytes.toHex(' '));
        const auto decoded = StandardMessageCodec::decode(bytes);
        QVERIFY2(decoded, qPrintable(decoded.error));
        QVERIFY(*decoded.value == value);
    }

    // The encoder chooses the form by the size of the number, not by the type that holds it, so a
    // qint64 of 5 takes the 32-bit form and is read back as an int32. The value 2^40 lies outside
    // that range and must stay a qint64.
    void smallInt64TravelsAsInt32()
    {
        QCOMPARE(StandardMessageCodec::encode(EncodableValue(qint64(5))), hex("03 05000000"));
        QCOMPARE(StandardMessageCodec::encode(EncodableValue::fromInteger(-7)), hex("03 f9ffffff"));
        QVERIFY(EncodableValue::fromInteger(qint64(1) << 40).holds<qint64>());
    }

    // A message without any bytes decodes to null, just like the single byte 00, and is not an
    // error.
    void emptyMessageIsNull()
    {
        const auto decoded = StandardMessageCodec::decode(QByteArray());
        QVERIFY(decoded);
        QVERIFY(decoded.value->isNull());
    }

    // NaN differs from itself, so it cannot be a row of the table above, where the decoded value
    // is compared for equality.
    void nanSurvivesRoundTrip()
    {
        const QByteArray bytes = StandardMessageCodec::encode(EncodableValue(std::nan("")));
        const auto decoded = StandardMessageCodec::decode(bytes);
        QVERIFY(decoded);
        QVERIFY(std::isnan(*decoded.value->getIf<double>()));
    }

    // The rows break one rule at a time: content, padding or size field cut short, counts beyond
    // the remaining bytes, type bytes without a meaning, bytes left over after the value, and
    // texts that are not valid UTF-8.
    void refusesMalformedBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("int32 cut short") << hex("03 0100");
        QTest::newRow("int64 cut short") << hex("04 01000000");
        QTest::newRow("float64 padding cut short") << hex("06 0000");
        QTest::newRow("float64 value cut short") << hex("06 00000000000000 0000");
        QTest::newRow("string past the end") << hex("07 05 6865");
        QTest::newRow("uint16 size cut short") << hex("07 fe 01");
        QTest::newRow("uint32 size cut short") << hex("07 ff 0100");
        // Claims 4294967295 bytes with one left. The size has to be compared with what remains
        // before anything is reserved or read.
        QTest::newRow("huge string size") << hex("07 ff ffffffff 61");
        QTest::newRow("huge bytes size") << hex("08 ff ffffff7f");
        QTest::newRow("int32 array past the end") << hex("09 02 0000 01000000");
        QTest::newRow("huge int64 array") << hex("0a ff ffffffff 00");
        QTest::newRow("float32 array padding missing") << hex("0e 01");
        QTest::newRow("list past the end") << hex("0c 02 01");
        QTest::newRow("huge list count") << hex("0c ff ffffffff 00");
        // The 01 is the key true of the single pair; the message ends where its value should
        // begin.
        QTest::newRow("map without the last value") << hex("0d 01 01");
        QTest::newRow("map with huge count") << hex("0d fe ffff 00 00");
        QTest::newRow("type byte 5 is unused") << hex("05");
        QTest::newRow("type byte 15") << hex("0f");
        QTest::newRow("type byte 255") << hex("ff");
        QTest::newRow("unknown type inside a list") << hex("0c 01 20");
        QTest::newRow("trailing bytes") << hex("00 00");
        QTest::newRow("trailing bytes after a list") << hex("0c 00 01");
        // The byte c3 opens a two-byte character, but 28 cannot continue it. In the next row e2 82
        // are the first two bytes of a three-byte character.
        QTest::newRow("invalid UTF-8") << hex("07 02 c328");
        QTest::newRow("UTF-8 cut inside a character") << hex("07 02 e282");
        // Two hundred one-element lists with a null in the middle are well formed apart from their
        // depth. The row relies on kMaxDepth being below 200.
        QByteArray deep;
        for (int i = 0; i < 200; ++i)
            deep += hex("0c 01");
        deep += hex("00");
        QTest::newRow("lists nested 200 deep") << deep;
    }

    void refusesMalformedBytes()
    {
        QFETCH(QByteArray, bytes);
        const auto decoded = StandardMessageCodec::decode(bytes);
        QVERIFY(!decoded);
        QVERIFY(!decoded.error.isEmpty());
    }

    // The limit is exact: kMaxDepth lists around a null are read, one more is refused. The encoder
    // does not enforce it, so the last check gets real bytes to refuse.
    void acceptsNestingUpToTheLimit()
    {
        const EncodableValue value = nested(StandardReader::kMaxDepth);
        const auto decoded = StandardMessageCodec::decode(StandardMessageCodec::encode(value));
        QVERIFY2(decoded, qPrintable(decoded.error));
        QVERIFY(*decoded.value == value);
        QVERIFY(!StandardMessageCodec::decode(StandardMessageCodec::encode(nested(StandardReader::kMaxDepth + 1))));
    }

    /// Type codes of the codec's users (128 and up) are read only when the reader was told them; what
    /// they hold is one standard value, nested as deep as the limit allows.
    void customTypes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readWith128");
        QTest::addColumn<bool>("readPlain");
        // The list holds one record with code 0x80, which is 128, and the record holds the list of
        // 1 and null. The lengths are passed explicitly because the data contains zero bytes, at
        // which a plain C string would end.
        QTest::newRow("a record in a list") << QByteArray("\x0c\x01\x80\x0c\x02\x03\x01\x00\x00\x00\x00", 11) << true << false;
        QTest::newRow("a record as a map key") << QByteArray("\x0d\x01\x80\x00\x01", 5) << true << false;
        QTest::newRow("another user code") << QByteArray("\x81\x00", 2) << false << false;
        QTest::newRow("a record without its value") << QByteArray("\x80", 1) << false << false;
        QTest::newRow("a code below 128 is never a user's") << QByteArray("\x7f\x00", 2) << false << false;
    }
    void customTypes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readWith128);
        QFETCH(bool, readPlain);
        // 127 is passed on purpose. The row with 0x7f must be refused although the caller asked
        // for that code, because codes below 128 belong to the format itself.
        const auto withUsers = StandardMessageCodec::decode(bytes, {128, 127});
        QCOMPARE(bool(withUsers), readWith128);
        QCOMPARE(bool(StandardMessageCodec::decode(bytes)), readPlain);
        if (withUsers)
            QCOMPARE(StandardMessageCodec::encode(*withUsers.value), bytes);
    }

    // Code 128 is allowed here, so the depth is the one reason left to refuse. If records were not
    // counted, wrapping values in them would be a way around the limit on lists and maps.
    void customTypesCountTowardsTheNestingLimit()
    {
        EncodableValue value = EncodableValue(EncodableList {});
        for (int level = 0; level < StandardReader::kMaxDepth + 1; ++level)
            value = EncodableValue(CustomEncodableValue {128, std::make_shared<const EncodableValue>(value)});
        const QByteArray bytes = StandardMessageCodec::encode(value);
        QVERIFY(!StandardMessageCodec::decode(bytes, {128}));
    }

    // Every level of a 16 MiB message claims as many entries as the bytes left could hold, and the
    // innermost entry is no value. Under the address space of a small machine the decoder must still
    // answer with a decode error.
    void hugeCountsAtEveryLevelAreADecodeError_data()
    {
        QTest::addColumn<quint8>("type");
        QTest::newRow("lists") << quint8(12);
        QTest::newRow("maps") << quint8(13);
    }
    void hugeCountsAtEveryLevelAreADecodeError()
    {
        if (!ql::test::addressSpaceLimitWorks())
            QSKIP("no address-space limit under AddressSanitizer");
        QFETCH(quint8, type);
        constexpr qsizetype size = 16 * 1024 * 1024;
        QByteArray message;
        message.reserve(size);
        // A level writes six bytes: type, the marker 255 and a 32-bit count. The count equals the
        // bytes left after these six, 16777210 at the first level, or half of that for maps, since
        // a pair takes at least two bytes. A check of the count against the remaining bytes
        // therefore lets it pass, and reserving room for all claimed entries at every level would
        // add up.
        for (int level = 0; level < StandardReader::kMaxDepth; ++level) {
            const auto left = quint32(size - message.size() - 6);
            message += char(type);
            message += char(255);
            const quint32 count = type == 12 ? left : left / 2;
            message.append(reinterpret_cast<const char*>(&count), 4);
            if (type == 13)
                message += char(0); // the key before the nested map
        }
        // Fills the message to its full size with 0xEE, which is 238. The innermost entry starts
        // with this byte, so the expected error names it.
        message.append(size - message.size(), char(0xEE));

        // The decoding runs in a child under an address space limit of 8 GiB. Status 0 means the
        // expected error, 1 that the message was accepted and 2 that another error came; a crash
        // or a failed allocation must not look like 0.
        const int status = ql::test::runInChild(
            [&] {
                const auto decoded = StandardMessageCodec::decode(message);
                if (decoded)
                    return 1;
                return decoded.error.startsWith(u"unknown type byte 238"_s) ? 0 : 2;
            },
            rlim_t(8) << 30);
        QCOMPARE(status, 0);
    }

    // The value mixes reals, padded arrays, a text and a 64-bit key, so the cuts fall inside
    // sizes, padding and content alike.
    void everyTruncationOfAValidMessageIsRefused()
    {
        const EncodableValue value(EncodableMap {
            {text("list"),
             EncodableValue(EncodableList {EncodableValue(2.5), EncodableValue(std::vector<qint64> {1, 2}), text("\xc3\xa9")})},
            {EncodableValue(qint64(1) << 40), EncodableValue(std::vector<float> {1.0f, 2.0f})}});
        const QByteArray bytes = StandardMessageCodec::encode(value);
        // Starts at 1 because a message of length 0 is valid and means null. The full length is
        // left out here and must be accepted below.
        for (qsizetype length = 1; length < bytes.size(); ++length)
            QVERIFY2(!StandardMessageCodec::decode(bytes.first(length)), qPrintable(u"length %1"_s.arg(length)));
        QVERIFY(StandardMessageCodec::decode(bytes));
    }

    // A call is two values in a row, the name as a text and then the arguments. A call without
    // arguments still carries a null, the final 00.
    void methodCalls_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<EncodableValue>("arguments");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no arguments") << u"m"_s << EncodableValue() << hex("07 01 6d 00");
        QTest::newRow("map argument") << u"go"_s << EncodableValue(EncodableMap {{text("a"), EncodableValue(qint32(2))}})
                                      << hex("07 02 676f 0d 01 07 01 61 03 02000000");
    }

    void methodCalls()
    {
        QFETCH(QString, method);
        QFETCH(EncodableValue, arguments);
        QFETCH(QByteArray, bytes);
        QCOMPARE(StandardMethodCodec::encodeMethodCall({method, arguments}), bytes);
        const auto call = StandardMethodCodec::decodeMethodCall(bytes);
        QVERIFY2(call, qPrintable(call.error));
        QCOMPARE(call.value->method, method);
        QVERIFY(call.value->arguments == arguments);
    }

    // An empty message, which the message codec reads as null, is not a call, because there is no
    // name. Likewise the arguments cannot be left out, and nothing may follow them.
    void refusesMalformedMethodCalls_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("name is not a text") << hex("03 01000000 00");
        QTest::newRow("arguments missing") << hex("07 01 6d");
        QTest::newRow("trailing bytes") << hex("07 01 6d 00 00");
        QTest::newRow("name cut short") << hex("07 05 6d");
    }

    void refusesMalformedMethodCalls()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!StandardMethodCodec::decodeMethodCall(bytes));
    }

    // The first byte of a reply tells its kind: 00 is followed by the result, 01 by code, message
    // and details. A reply without any bytes means that the method is not implemented.
    void envelopes()
    {
        QCOMPARE(StandardMethodCodec::encodeSuccessEnvelope(EncodableValue(true)), hex("00 01"));
        // A missing message and null details are both written as 00, so an error carries three
        // values in any case.
        QCOMPARE(StandardMethodCodec::encodeErrorEnvelope(u"E"_s, std::nullopt, EncodableValue()), hex("01 07 01 45 00 00"));
        const QByteArray error = StandardMethodCodec::encodeErrorEnvelope(u"UNAVAILABLE"_s, u"gone"_s, EncodableValue(qint32(7)));
        // The size 0b stands for the eleven letters of the code, 04 for the message, and 03
        // 07000000 is the number 7 as details.
        QCOMPARE(error, hex("01 07 0b 554e415641494c41424c45 07 04 676f6e65 03 07000000"));

        const auto decodedError = StandardMethodCodec::decodeEnvelope(error);
        QVERIFY(decodedError);
        QCOMPARE(decodedError.value->kind, MethodResponse::Kind::Error);
        QCOMPARE(decodedError.value->code, u"UNAVAILABLE"_s);
        QCOMPARE(decodedError.value->message, std::optional<QString>(u"gone"_s));
        QVERIFY(decodedError.value->details == EncodableValue(qint32(7)));

        const auto success = StandardMethodCodec::decodeEnvelope(hex("00 07 02 6f6b"));
        QVERIFY(success);
        QCOMPARE(success.value->kind, MethodResponse::Kind::Success);
        QVERIFY(success.value->result == text("ok"));

        // The result's alignment counts the envelope byte: the float64 starts at byte 8.
        const QByteArray real = StandardMethodCodec::encodeSuccessEnvelope(EncodableValue(1.0));
        // Six zero bytes are enough here, where a lone float64 needs seven, because envelope and
        // type byte already take two.
        QCOMPARE(real, hex("00 06 000000000000 000000000000f03f"));
        const auto decodedReal = StandardMethodCodec::decodeEnvelope(real);
        QVERIFY(decodedReal);
        QVERIFY(decodedReal.value->result == EncodableValue(1.0));

        const auto empty = StandardMethodCodec::decodeEnvelope(QByteArray());
        QVERIFY(empty);
        QCOMPARE(empty.value->kind, MethodResponse::Kind::NotImplemented);
        QVERIFY(StandardMethodCodec::encodeResponse(MethodResponse::notImplemented()).isEmpty());
    }

    // In the row about the message, 01 is the value true: a message may be a text or null but
    // nothing else. The last row has a code and a null message and ends before the details, which
    // are required even when there are none to tell.
    void refusesMalformedEnvelopes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unknown envelope byte") << hex("02 00");
        QTest::newRow("success without a value") << hex("00");
        QTest::newRow("success with trailing bytes") << hex("00 01 01");
        QTest::newRow("error code not a text") << hex("01 03 01000000 00 00");
        QTest::newRow("error message not a text") << hex("01 07 01 45 01 00");
        QTest::newRow("error without details") << hex("01 07 01 45 00");
    }

    void refusesMalformedEnvelopes()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!StandardMethodCodec::decodeEnvelope(bytes));
    }
};

#include "tst_standard_codec.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestStandardCodec)
