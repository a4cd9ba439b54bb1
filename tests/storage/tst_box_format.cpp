// The box frame format, checked against an independent implementation (box_decoder.py), and the value
// encoding with its failures.
#include "box_test_support.h"

#include "ql_local_storage/account_box_model.h"
#include "ql_local_storage/box_codec.h"
#include "ql_local_storage/box_error.h"
#include "ql_local_storage/box_frame.h"
#include "ql_local_storage/box_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <limits>

#include <openssl/evp.h>
#include <zlib.h>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::BoxValue;

namespace {

// A frame with a good checksum around any value part (to make frames the writer would never make).
QByteArray rawFrame(const QByteArray& key, const QByteArray& valuePart, quint32 crcStart)
{
    // Four zero bytes keep the place of the length, which is filled in once the key and value part
    // have been appended.
    QByteArray frame(4, '\0');
    frame.append(char(1)).append(char(key.size())).append(key).append(valuePart);
    // The length counts itself and the checksum still to come. With the key "k" and a value part
    // of one byte, the frame is 4 + 1 + 1 + 1 + 1 = 8 bytes here and 12 is stored.
    qToLittleEndian(quint32(frame.size() + 4), frame.data());
    char crc[4];
    // Runs over everything so far, including the length, so the length must be written first. The
    // start value is the cipher's key checksum for an encrypted box and 0 for a plain one; with
    // the wrong start the frame would not count as intact.
    qToLittleEndian(quint32(crc32(crcStart, reinterpret_cast<const Bytef*>(frame.constData()), uInt(frame.size()))), crc);
    return frame.append(crc, 4);
}

// AES-256-CBC of `plain` (a whole number of blocks) without padding, behind the vector.
QByteArray encryptUnpadded(const QByteArray& plain)
{
    // The same key as fixedCipher(), so a box opened with that cipher can decrypt the result. The
    // vector may be any value because it travels in front of the ciphertext.
    const QByteArray key = ql::test::fixedKey();
    const QByteArray iv(16, '\x11');
    QByteArray out(plain.size(), Qt::Uninitialized);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(iv.constData()));
    // With padding on, OpenSSL would add a valid block of its own and the bad padding under test
    // would never be the last thing the reader sees. The call must follow the initialisation.
    EVP_CIPHER_CTX_set_padding(context, 0);
    // Whole blocks without padding come out completely in this one call, so there is no final step
    // and `out` needs no room beyond the size of `plain`.
    EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(out.data()), &written,
                      reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size()));
    EVP_CIPHER_CTX_free(context);
    return iv + out;
}

// The decoder takes its key and vector as command line text, and a mismatch between two frames is
// readable in this form.
QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

// Tests that touch files make their own temporary folder and BoxStore, so they do not depend on
// each other or on their order. Functions ending in _data supply the rows for the test of the same
// name.
class TstBoxFormat : public QObject {
    Q_OBJECT

private slots:
    void goldenTextFrame_data();
    void goldenTextFrame();
    void vectorIsFreshPerValue();
    void independentDecoderReadsEveryFrame();
    void valueRoundTrip_data();
    void valueRoundTrip();
    void undecodableFrameFailsOpening_data();
    void undecodableFrameFailsOpening();
    void unwritableValues();
    void largeIntegersSurviveReopening();
};

void TstBoxFormat::goldenTextFrame_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // The text "x" is encoded as type 1 + count 4 + 1 byte = 6 bytes and padded to 16, which gives
    // 4 + 1 + 1 + 1 + 16 + 16 + 4 = 43. The eleven characters make 16 bytes, padded to 32, for a
    // total of 59.
    QTest::addColumn<int>("frameSize");
    // length 4 + kind 1 + key 1 + n + vector 16 + padded value + checksum 4
    QTest::newRow("put(a, x): one block") << u"a"_s << u"x"_s << 43;
    // type 1 + count 4 + 11 bytes fill a block exactly: a whole block of padding follows.
    QTest::newRow("value of exactly one block") << u"k"_s << u"eleven char"_s << 4 + 1 + 2 + 16 + 32 + 4;
}

void TstBoxFormat::goldenTextFrame()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(int, frameSize);
    QTemporaryDir dir;
    ql::BoxStore store;
    store.setFolder(dir.path());
    store.open(u"Golden"_s, ql::test::fixedCipher())->put(key, text);
    store.closeAll();

    // The box was opened as "Golden", but its file name is in lower case.
    const QByteArray written = ql::test::readFile(dir.path() + u"/golden.boxdb"_s);
    QString errors;
    // A new counting source starts at the beginning again, so its first vector, 0xA0 to 0xAF, is
    // the one the box used for its only value. Any further vector drawn by the box before that put
    // would break the match.
    const QByteArray expected = ql::test::runDecoder({u"frame"_s, u"--key-hex"_s, hex(ql::test::fixedKey()), u"--iv-hex"_s,
                                                      hex(ql::test::countingIvs()()), u"--key"_s, key, u"--text"_s, text},
                                                     &errors);
    QVERIFY2(!expected.isNull(), qPrintable(errors));
    // The decoder prints the frame as a line of hex; trimming removes the line end.
    QCOMPARE(hex(written), QString::fromLatin1(expected.trimmed()));
    QCOMPARE(written.size(), frameSize);
}

void TstBoxFormat::vectorIsFreshPerValue()
{
    QTemporaryDir dir;
    ql::BoxStore store;
    store.setFolder(dir.path());
    // An empty source leaves the choice of vectors to the cipher itself. The counting source would
    // differ from value to value by construction and prove nothing.
    auto box = store.open(u"box"_s, ql::test::fixedCipher(ql::BoxCipher::IvSource()));
    box->put(u"k"_s, u"same"_s);
    box->put(u"k"_s, u"same"_s);
    const QByteArray file = ql::test::readFile(box->path());
    // The second put appends a frame although key and value are unchanged. Both frames have the
    // same length, 43 bytes for "same", so the file of 86 bytes splits in the middle.
    QCOMPARE(file.size() % 2, 0);
    const qsizetype frame = file.size() / 2;
    // Skips the length, the kind, the key size and the one-byte key, so the vector starts at byte
    // 7 of each frame.
    const qsizetype vectorAt = 4 + 1 + 1 + 1;
    QVERIFY(file.mid(vectorAt, 16) != file.mid(frame + vectorAt, 16));
    QVERIFY(file.mid(vectorAt, frame - vectorAt - 4) != file.mid(frame + vectorAt, frame - vectorAt - 4));
}

void TstBoxFormat::independentDecoderReadsEveryFrame()
{
    QTemporaryDir dir;
    ql::BoxStore store;
    store.setFolder(dir.path());
    // Must come before the account is put, since a record without a registered adapter cannot be
    // written.
    store.registerAdapter(std::make_shared<ql::AccountBoxModelAdapter>());
    // Vectors may differ on each run, because the comparison below is with decoded contents and
    // not with bytes.
    auto box = store.open(u"everything"_s, ql::test::fixedCipher(ql::BoxCipher::IvSource()));

    auto account = std::make_shared<ql::AccountBoxModel>();
    account->id = u"acc-1"_s;
    account->accessToken = u"token"_s;
    account->extraFlag11 = true;
    box->put(u"text"_s, u"h\u00e9llo"_s);
    box->put(u"flag"_s, true);
    box->put(u"n"_s, 42);
    box->put(u"d"_s, 2.5);
    box->putAll({{u"bytes"_s, QByteArray("\x01\xff", 2)},
                 {u"ints"_s, BoxValue::IntList {1, -2}},
                 {u"doubles"_s, BoxValue::DoubleList {0.5}},
                 {u"bools"_s, BoxValue::BoolList {true, false}},
                 {u"texts"_s, QStringList {u"a"_s, u""_s}}});
    box->put(u"mixed"_s, BoxValue::List {BoxValue(), u"b"_s});
    box->put(u"map"_s, BoxValue::Map {{u"k"_s, 1}});
    box->put(7u, u"seven"_s);
    box->put(u"account"_s, BoxValue::Record(account));
    // Using two keys a second time, once to remove and once to overwrite, makes the decoder handle
    // more than first-time entries.
    box->remove(u"n"_s);
    box->put(u"text"_s, u"again"_s);
    // Taken while the box is open, so the comparison below also shows that closing does not change
    // the size of the file.
    const qint64 size = QFileInfo(box->path()).size();
    store.closeAll();

    QString errors;
    const QByteArray output = ql::test::runDecoder(
        {u"decode"_s, u"--key-hex"_s, hex(ql::test::fixedKey()), dir.path() + u"/everything.boxdb"_s}, &errors);
    QVERIFY2(!output.isNull(), qPrintable(errors));
    const QJsonObject decoded = QJsonDocument::fromJson(output).object();
    // The decoder must accept the file up to its last byte, not just a good beginning of it.
    QCOMPARE(decoded.value(u"validLength"_s).toInteger(), size);
    QCOMPARE(decoded.value(u"size"_s).toInteger(), size);

    QJsonArray frames;
    for (const QJsonValue& frame : decoded.value(u"frames"_s).toArray()) {
        QJsonObject object = frame.toObject();
        // Position and size are dropped so that only the contents of the frames are compared.
        object.remove(u"offset"_s);
        object.remove(u"length"_s);
        frames.append(object);
    }
    const QJsonArray expected =
        QJsonDocument::fromJson(ql::test::readFile(QStringLiteral(QL_TEST_DATA_DIR "/decoded_frames.json"))).array();
    // An expectation file that is absent or unreadable gives an empty array, which must not pass
    // for a match.
    QVERIFY(!expected.isEmpty());
    // Goes up to the longer of the two lists. Past the end of the shorter one, at() gives an
    // undefined value and so an empty object, which turns a lacking or extra frame into a
    // mismatch.
    for (qsizetype i = 0; i < std::max(frames.size(), expected.size()); ++i)
        QCOMPARE(QJsonDocument(frames.at(i).toObject()).toJson(QJsonDocument::Compact),
                 QJsonDocument(expected.at(i).toObject()).toJson(QJsonDocument::Compact));
}

void TstBoxFormat::valueRoundTrip_data()
{
    QTest::addColumn<BoxValue>("value");
    QTest::addColumn<int>("typeByte");
    QTest::addColumn<BoxValue>("readBack");

    // The value read back is expected to equal the one written unless a row names another, as the
    // rows with narrowed lists do.
    auto row = [](const char* name, BoxValue value, int type, std::optional<BoxValue> readBack = {}) {
        QTest::newRow(name) << value << type << readBack.value_or(value);
    };
    row("null", BoxValue(), 0);
    row("integer", BoxValue(std::int64_t(-123456789)), 1);
    // A double holds every integer up to 2^53 = 9007199254740992 exactly, but not the next one.
    // Hence type 1 up to this limit, in both directions, and the exact type 12 beyond it.
    row("integer 2^53 as a double", BoxValue(std::int64_t(9007199254740992)), 1);
    row("integer -2^53 as a double", BoxValue(std::int64_t(-9007199254740992)), 1);
    row("integer 2^53 + 1 exact", BoxValue(std::int64_t(9007199254740993)), 12);
    row("integer -2^53 - 1 exact", BoxValue(std::int64_t(-9007199254740993)), 12);
    row("largest integer exact", BoxValue(std::numeric_limits<std::int64_t>::max()), 12);
    row("time token exact", BoxValue(std::int64_t(17342058123456789)), 12);
    row("double", BoxValue(-0.125), 2);
    row("true", BoxValue(true), 3);
    row("false", BoxValue(false), 3);
    row("text with non-ASCII", BoxValue(u"\u00e9\u4e2d\U0001F600"_s), 4);
    row("empty text", BoxValue(QString()), 4);
    row("bytes", BoxValue(QByteArray("\0\x7f", 2)), 5);
    row("integer list", BoxValue(BoxValue::IntList {3, -4}), 6);
    // One element beyond the limit is enough to move the whole list from type 6 to type 13.
    row("integer list beyond 2^53 exact", BoxValue(BoxValue::IntList {1, 9007199254740993, -3}), 13);
    row("list of large integers narrows exact", BoxValue(BoxValue::List {std::int64_t(9007199254740993)}), 13,
        BoxValue(BoxValue::IntList {9007199254740993}));
    row("double list", BoxValue(BoxValue::DoubleList {1.5}), 7);
    row("Boolean list", BoxValue(BoxValue::BoolList {false, true}), 8);
    row("text list", BoxValue(QStringList {u"x"_s}), 9);
    // A mixed list whose elements all have one type is written as the typed list, so it comes back
    // as IntList and not as List.
    row("list of integers narrows", BoxValue(BoxValue::List {1, 2}), 6, BoxValue(BoxValue::IntList {1, 2}));
    row("list of texts narrows", BoxValue(BoxValue::List {u"a"_s}), 9, BoxValue(QStringList {u"a"_s}));
    row("list holding a null stays mixed", BoxValue(BoxValue::List {u"a"_s, BoxValue()}), 10);
    row("mixed list", BoxValue(BoxValue::List {1, u"a"_s}), 10);
    // With no element to take a type from, an empty list stays mixed.
    row("empty list", BoxValue(BoxValue::List {}), 10);
    row("nested map", BoxValue(BoxValue::Map {{1, BoxValue::Map {{u"k"_s, true}}}}), 11);
}

void TstBoxFormat::valueRoundTrip()
{
    QFETCH(BoxValue, value);
    QFETCH(int, typeByte);
    QFETCH(BoxValue, readBack);
    ql::BoxWriter writer;
    writer.writeValue(value);
    // The type is the first byte of every encoded value; going through quint8 keeps it from being
    // read as negative.
    QCOMPARE(int(quint8(writer.bytes().at(0))), typeByte);
    ql::BoxReader reader(writer.bytes());
    QVERIFY(reader.readValue() == readBack);
    // The reader must use up exactly what the writer produced; in a list or map, leftover bytes
    // would be taken for the next element.
    QCOMPARE(reader.remaining(), 0);
}

void TstBoxFormat::undecodableFrameFailsOpening_data()
{
    QTest::addColumn<QByteArray>("valuePart");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<QString>("message");

    const QByteArray type99 = QByteArray(1, char(99));
    const QString unknown = u"Cannot read, unknown typeId: 99. Did you forget to register an adapter?"_s;
    // Only the key has to match the cipher that later opens the box, as each encrypted value
    // brings its vector along.
    auto cipher = ql::test::fixedCipher();
    QTest::newRow("type 99, encrypted") << cipher->encrypt(type99) << true << unknown;
    QTest::newRow("type 99, plain") << type99 << false << unknown;
    QTest::newRow("record type without adapter") << cipher->encrypt(QByteArray(1, char(33))) << true
                                                 << u"Cannot read, unknown typeId: 33. Did you forget to register an adapter?"_s;
    // The last plaintext byte gives the padding length, which must be 1 to 16. Here it is 0, and
    // in the next row 0x11 = 17.
    QTest::newRow("bad padding") << encryptUnpadded(QByteArray(16, '\0')) << true << u"Invalid or corrupted pad block"_s;
    QTest::newRow("padding longer than a block")
        << encryptUnpadded(QByteArray(16, '\x11')) << true << u"Invalid or corrupted pad block"_s;
    // Type 4 with a count of 9, stored low byte first, but only two bytes of text follow. The
    // literal is split because "\x00ab" would be read as one hex escape.
    QTest::newRow("text shorter than its count") << cipher->encrypt(QByteArray("\x04\x09\x00\x00\x00"
                                                                               "ab",
                                                                               7))
                                                 << true << u"Not enough bytes available."_s;
    // The count is 4294967295 with no element behind it, so it must be checked against the bytes
    // that are left.
    QTest::newRow("list count beyond the value")
        << cipher->encrypt(QByteArray("\x0a\xff\xff\xff\xff", 5)) << true << u"Not enough bytes available."_s;
    QTest::newRow("vector without ciphertext") << QByteArray(16, '\x01') << true << u"Not enough bytes available."_s;
}

void TstBoxFormat::undecodableFrameFailsOpening()
{
    QFETCH(QByteArray, valuePart);
    QFETCH(bool, encrypted);
    QFETCH(QString, message);
    QTemporaryDir dir;
    auto cipher = encrypted ? ql::test::fixedCipher() : nullptr;
    // A readable frame comes first, so the failure arises from the second one, after loading has
    // begun.
    const QByteArray good = ql::encodeBoxFrame(u"ok"_s, nullptr, cipher.get(), ql::BoxAdapters());
    // The checksum is correct for the box's cipher, so the frame passes as intact and the failure
    // comes from decoding its value.
    QVERIFY(ql::test::writeFile(dir.path() + u"/bad.boxdb"_s, good + rawFrame("k", valuePart, cipher ? cipher->keyCrc() : 0)));
    ql::BoxStore store;
    store.setFolder(dir.path());
    try {
        store.open(u"bad"_s, cipher);
        QFAIL("the box opened");
    } catch (const ql::BoxError& e) {
        QCOMPARE(e.message(), message);
    }
    // A failed opening must leave nothing behind, neither a registered box nor a lock file.
    QVERIFY(!store.isBoxOpen(u"bad"_s));
    QVERIFY(!QFile::exists(dir.path() + u"/bad.lock"_s));
    // A second attempt fails the same way: the lock was released.
    QVERIFY_THROWS_EXCEPTION(ql::BoxError, store.open(u"bad"_s, cipher));
}

void TstBoxFormat::unwritableValues()
{
    QTemporaryDir dir;
    ql::BoxStore store;
    store.setFolder(dir.path());
    auto box = store.open(u"box"_s, ql::test::fixedCipher());
    try {
        // No adapter is registered with this store, so the put must fail by naming the record's
        // type.
        box->put(u"account"_s, BoxValue::Record(std::make_shared<ql::AccountBoxModel>()));
        QFAIL("an unregistered record was written");
    } catch (const ql::BoxError& e) {
        QCOMPARE(e.message(), u"Cannot write, unknown type: AccountBoxModel. Did you forget to register an adapter?"_s);
    }
    // The key size is stored in one byte, so 255 is the longest possible key; 256 would wrap to 0.
    QVERIFY_THROWS_EXCEPTION(ql::BoxError, box->put(QString(256, u'k'), true));
    box->put(QString(255, u'k'), true);
    QCOMPARE(box->length(), 1);
    // Exactly one frame of 297 bytes, where 32 stands for the vector and one padded block. The two
    // refused puts therefore wrote nothing to the file.
    QCOMPARE(QFileInfo(box->path()).size(), qint64(4 + 1 + 1 + 255 + 32 + 4));
}

void TstBoxFormat::largeIntegersSurviveReopening()
{
    QTemporaryDir dir;
    // This is 2^53 + 1; stored as a double it would come back as 9007199254740992.
    const std::int64_t token = 9007199254740993;
    {
        // The first store is closed and destroyed in its own scope, so the values checked
        // afterwards can come only from the file.
        ql::BoxStore store;
        store.setFolder(dir.path());
        auto box = store.open(u"numbers"_s, ql::test::fixedCipher(ql::BoxCipher::IvSource()));
        box->put(u"n"_s, token);
        box->put(u"list"_s, BoxValue::IntList {token, 2});
        store.closeAll();
    }
    ql::BoxStore store;
    store.setFolder(dir.path());
    auto box = store.open(u"numbers"_s, ql::test::fixedCipher(ql::BoxCipher::IvSource()));
    QVERIFY(box->get(u"n"_s) == BoxValue(token));
    QVERIFY(box->get(u"list"_s) == BoxValue(BoxValue::IntList {token, 2}));

    QString errors;
    const QByteArray output =
        ql::test::runDecoder({u"decode"_s, u"--key-hex"_s, hex(ql::test::fixedKey()), dir.path() + u"/numbers.boxdb"_s}, &errors);
    // Searched as text, so no conversion of a JSON number on this side can hide a rounded value.
    QVERIFY2(output.contains("9007199254740993"), output.constData());
}

#include "tst_box_format.moc"

} // namespace QL_FILE_SCOPE

// Needs no window system, but QProcess in runDecoder() works with the core application this
// creates.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TstBoxFormat)
