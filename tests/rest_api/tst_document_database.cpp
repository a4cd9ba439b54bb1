// The encrypted document database: Salsa20/20-128 against the eSTREAM vectors, the "encrypt" codec,
// the file format (checked with the independent Python decoder), compaction, open errors and the opener.

#include "kernel/json/json.h"
#include "kit/hostile_input.h"
#include "platform/secure_store/memory_secure_store.h"
#include "ql_rest_api/database/encrypt_codec.h"
#include "ql_rest_api/database/ql_database_io_imp.h"
#include "ql_rest_api/database/ql_document_database.h"
#include "ql_rest_api/database/salsa20.h"
#include "rest_test_support.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::rest;
using ql::json::Json;

namespace {

// Forty hexadecimal digits, the same form as the passwords the opener generates further down.
const QString kPassword = u"0123456789abcdef0123456789abcdef01234567"_s;

// Takes the codec from the opener's own factory, so files made here have the form that the opener
// reads and writes.
DatabaseCodec codecOf(const QString& password)
{
    return QlDatabaseIoImp::getEncryptDatabaseCodec(password);
}

QList<QByteArray> fileLines(const QString& path)
{
    // Text that ends in a newline splits into one piece too many, an empty one, which is taken
    // off: two finished lines count as 2, and an empty file as 0. Blank lines elsewhere still
    // count.
    QList<QByteArray> lines = ql::test::readFile(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A small record whose number tells which update was stored. The null deviceId checks that a null
// inside a value survives, and the key order, organizationId first, is not alphabetical, so a
// writer that sorted keys would show in the decoded text.
Json account(int n)
{
    Json value = Json::object();
    value["organizationId"] = "org-" + std::to_string(n);
    value["deviceId"] = nullptr;
    return value;
}

} // namespace

// The tests work on real files in one temporary folder. Where a test reopens a database, inner
// braces usually end the life of the first object, so the second one has to get its records from
// disk.
class TestDocumentDatabase : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Qt Test calls init() before every data row as well as every plain test, so the counter
        // gives each row a path of its own and no row sees the file of another.
        m_path = m_dir.filePath(u"db-%1.db"_s.arg(++m_counter));
    }

    void salsa20MatchesTheEstreamVectors_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("iv");
        // The block of 64 bytes at which the keystream starts, so bytes 192-255 are block 192 / 64
        // = 3. Key, nonce and expected stream are given in hexadecimal.
        QTest::addColumn<int>("firstBlock");
        QTest::addColumn<QByteArray>("stream");
        QTest::newRow("set 1 vector 0, bytes 0-63") << "80000000000000000000000000000000"_ba
                                                    << "0000000000000000"_ba << 0
                                                    << "4DFA5E481DA23EA09A31022050859936DA52FCEE218005164F267CB65F5CFD7F"
                                                       "2B4F97E0FF16924A52DF269515110A07F9E460BC65EF95DA58F740B7D1DBB0AA"_ba;
        QTest::newRow("set 1 vector 0, bytes 192-255") << "80000000000000000000000000000000"_ba
                                                       << "0000000000000000"_ba << 3
                                                       << "DA9C1581F429E0A00F7D67E23B730676783B262E8EB43A25F55FB90B3E753AEF"
                                                          "8C6713EC66C51881111593CCB3E8CB8F8DE124080501EEEB389C4BCB6977CF95"_ba;
        QTest::newRow("set 1 vector 9") << "00400000000000000000000000000000"_ba
                                        << "0000000000000000"_ba << 0
                                        << "0471076057830FB99202291177FBFE5D38C888944DF8917CAB82788B91B53D1C"
                                           "FB06D07A304B18BB763F888A61BB6B755CD58BEC9C4CFB7569CB91862E79C459"_ba;
        QTest::newRow("set 6 vector 0 (nonce)") << "0053A6F94C9FF24598EB3E91E4378ADD"_ba
                                                << "0D74DB42A91077DE"_ba << 0
                                                << "05E1E7BEB697D999656BF37C1B978806735D0B903A6007BD329927EFBE1B0E2A"
                                                   "8137C1AE291493AA83A821755BEE0B06CD14855A67E46703EBF8F3114B584CBA"_ba;
    }

    void salsa20MatchesTheEstreamVectors()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, iv);
        QFETCH(int, firstBlock);
        QFETCH(QByteArray, stream);
        const Salsa20 cipher(QByteArray::fromHex(key));
        // Encrypting zeros yields the bare keystream, since the cipher combines data and keystream
        // by XOR. The hex is put in upper case to match the vectors.
        const QByteArray zeros(64, '\0');
        QCOMPARE(cipher.apply(zeros, QByteArray::fromHex(iv), std::uint64_t(firstBlock)).toHex().toUpper(), stream);
    }

    void salsa20KeystreamRunsAcrossBlocks()
    {
        const Salsa20 cipher(QByteArray::fromHex("80000000000000000000000000000000"));
        const QByteArray nonce(8, '\0');
        // 256 bytes take four blocks in one call. The last one must equal the vector for bytes
        // 192-255, which shows that the block counter moves on by itself.
        const QByteArray whole = cipher.apply(QByteArray(256, '\0'), nonce);
        QCOMPARE(whole.sliced(192).toHex().toUpper(), "DA9C1581F429E0A00F7D67E23B730676783B262E8EB43A25F55FB90B3E753AEF"
                                                      "8C6713EC66C51881111593CCB3E8CB8F8DE124080501EEEB389C4BCB6977CF95"_ba);
        // Applying the same keystream again cancels it and gives the zeros back, so one function
        // both encrypts and decrypts. The 100 bytes also end inside the second block, 64 + 36, so
        // a partial block is covered.
        QCOMPARE(cipher.apply(whole.first(100), nonce), QByteArray(100, '\0'));
        // Lengths are checked, not cut or padded: a key of 32 bytes and a nonce of 12 are refused,
        // where the calls above use 16 and 8.
        QVERIFY_THROWS_EXCEPTION(ql::ArgumentError, Salsa20(QByteArray(32, 'k')));
        QVERIFY_THROWS_EXCEPTION(ql::ArgumentError, cipher.apply("x", QByteArray(12, '\0')));
    }

    // The Python decoder serves as an independent witness in later tests, so its own cipher is
    // checked first.
    void pythonSalsa20MatchesTheVectors()
    {
        QString errors;
        QCOMPARE(ql::test::runDatabaseDecoder({u"selftest"_s}, &errors), "ok\n"_ba);
    }

    void codecRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("json");
        // The value has z before a: the round trip is compared as text, so the keys must keep
        // their order.
        QTest::newRow("object") << "{\"key\":\"a\",\"store\":\"s\",\"value\":{\"z\":1,\"a\":[true,null,2.5]}}"_ba;
        // With quotes and two characters outside ASCII this is 1 + 150 + 2 + 3 + 1 = 157 bytes of
        // UTF-8, which runs into a third cipher block.
        QTest::newRow("text beyond one block") << QByteArray("\"" + QByteArray(150, 'x') + "\u00e9\u4e2d\"");
        QTest::newRow("number") << "7"_ba;
        QTest::newRow("empty object") << "{}"_ba;
    }

    void codecRoundTrip()
    {
        QFETCH(QByteArray, json);
        const EncryptCodec codec(kPassword);
        const Json value = ql::json::parse(json);
        const QByteArray text = codec.encode(value);
        // The text is two Base64 pieces end to end. The 8-byte nonce takes 11 characters and one
        // padding sign, so the ciphertext starts at character 12 and carries its own padding.
        QVERIFY(QRegularExpression(u"^[A-Za-z0-9+/]{11}=([A-Za-z0-9+/]{4})*([A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?$"_s)
                    .match(QString::fromLatin1(text))
                    .hasMatch());
        QCOMPARE(ql::json::dump(codec.decode(text)), json);
        QVERIFY(codec.encode(value) != text); // a fresh nonce each time
        // The ciphertext has the plaintext's length.
        QCOMPARE(QByteArray::fromBase64(text.sliced(12)).size(), json.size());
    }

    void codecKeyIsTheMd5OfThePassword()
    {
        // MD5 gives 16 bytes, the key length that Salsa20 takes here, whatever the length of the
        // password.
        QCOMPARE(EncryptCodec::keyOf(u"abc"_s).toHex(), "900150983cd24fb0d6963f7d28e17f72"_ba);
        const QByteArray text = EncryptCodec(kPassword).encode(ql::json::parse("{\"signature\":\"encrypt\"}"));
        // Three ways to fail, one exception type: a text made with another password, one too short
        // to hold the nonce, and one with a well-formed nonce followed by characters outside the
        // Base64 alphabet.
        QVERIFY_THROWS_EXCEPTION(ql::FormatException, EncryptCodec(u"other"_s).decode(text));
        QVERIFY_THROWS_EXCEPTION(ql::FormatException, EncryptCodec(kPassword).decode("short"));
        QVERIFY_THROWS_EXCEPTION(ql::FormatException, EncryptCodec(kPassword).decode("AAAAAAAAAAA=!!!!"));
    }

    void newFileHoldsOnlyTheMetaLine()
    {
        // The folder does not exist yet, so opening has to create it as well as the file.
        m_path = m_dir.filePath(u"new-folder/"_s + QFileInfo(m_path).fileName());
        auto database = QlDocumentDatabase::open(m_path, codecOf(kPassword));
        // The mask covers the group and other bits of Qt's permission flags; none of them may be
        // set on the folder, nor on the file at the end of this test.
        QCOMPARE(QFile::permissions(QFileInfo(m_path).absolutePath()) & 0x0077, QFileDevice::Permissions());
        const auto lines = fileLines(m_path);
        QCOMPARE(lines.size(), 1);
        // The meta line is plain JSON, readable without the password; the codec entry alone is
        // encoded. The order is checked too: version, the format name, then codec.
        const Json meta = ql::json::parse(lines[0]);
        QCOMPARE(QByteArray::fromStdString(meta.begin().key()), "version"_ba);
        QVERIFY(meta["version"] == Json(1));
        QVERIFY(meta[QlDocumentDatabase::formatName().toStdString()] == Json(1));
        QCOMPARE(std::next(meta.begin(), 2).key(), std::string("codec"));
        QCOMPARE(meta.size(), std::size_t(3));

        QString errors;
        const QByteArray decoded = ql::test::runDatabaseDecoder({u"decode"_s, u"--password"_s, kPassword, m_path}, &errors);
        QVERIFY2(!decoded.isNull(), qPrintable(errors));
        // Decoding the signature is how a password is recognised as the right one: it must come
        // out as this object.
        QCOMPARE(decoded.split('\n')[1], "CODEC {\"signature\":\"encrypt\"}"_ba);
        QCOMPARE(QFile::permissions(m_path) & 0x0077, QFileDevice::Permissions()); // no group or other bits
    }

    void recordsSurviveReopening()
    {
        {
            auto database = QlDocumentDatabase::open(m_path, codecOf(kPassword));
            database->put(u"ql_accounts"_s, u"b"_s, account(2));
            database->put(u"ql_accounts"_s, u"a"_s, account(1));
            // An empty store name means the main store; its records carry no store key, as the
            // decoded line further down shows.
            database->put({}, u"ql_current_account_key"_s, "a");
            QVERIFY(database->remove(u"ql_accounts"_s, u"b"_s));
            QVERIFY(!database->remove(u"ql_accounts"_s, u"b"_s)); // no second mark
            // One meta line, three puts and one deletion mark. The file is appended to, so the
            // removed record's line is still there.
            QCOMPARE(fileLines(m_path).size(), 5);
        }
        auto database = QlDocumentDatabase::open(m_path, codecOf(kPassword));
        QCOMPARE(database->records(u"ql_accounts"_s).size(), 1);
        QCOMPARE(database->records(u"ql_accounts"_s)[0].first, u"a"_s);
        QVERIFY(*database->get(u"ql_accounts"_s, u"a"_s) == account(1));
        QVERIFY(*database->get({}, u"ql_current_account_key"_s) == Json("a"));
        QVERIFY(!database->get(u"ql_accounts"_s, u"b"_s));

        QString errors;
        const QList<QByteArray> decoded =
            ql::test::runDatabaseDecoder({u"decode"_s, u"--password"_s, kPassword, m_path}, &errors).split('\n');
        QVERIFY2(decoded.size() > 6, qPrintable(errors));
        QCOMPARE(
            decoded[2],
            "RECORD {\"key\":\"b\",\"store\":\"ql_accounts\",\"value\":{\"organizationId\":\"org-2\",\"deviceId\":null}}"_ba);
        QCOMPARE(decoded[4], "RECORD {\"key\":\"ql_current_account_key\",\"value\":\"a\"}"_ba);
        QCOMPARE(decoded[5], "RECORD {\"key\":\"b\",\"deleted\":true,\"store\":\"ql_accounts\"}"_ba);
    }

    void updatesCompactByTheThresholds_data()
    {
        QTest::addColumn<int>("updates");
        QTest::addColumn<int>("lines");
        // One meta line, the first put and five updates make 7 lines, of which 5 are obsolete. The
        // sixth update makes 6 obsolete and shrinks the file to the meta line and one record.
        // After 11 updates, five more lines follow those 2, giving 7 again.
        QTest::newRow("five updates stay") << 5 << 7;
        QTest::newRow("the sixth compacts") << 6 << 2;
        QTest::newRow("and counting starts afresh") << 11 << 7;
    }

    void updatesCompactByTheThresholds()
    {
        QFETCH(int, updates);
        QFETCH(int, lines);
        auto database = QlDocumentDatabase::open(m_path, codecOf(kPassword));
        database->put(u"ql_accounts"_s, u"a"_s, account(0));
        for (int i = 1; i <= updates; ++i)
            database->put(u"ql_accounts"_s, u"a"_s, account(i));
        QCOMPARE(fileLines(m_path).size(), lines);
        // The count kept in memory has to match the file after a compaction too, because both drop
        // back together.
        QCOMPARE(database->lineCount(), lines);
        // No file with a tilde before the database name may stay behind in the folder.
        QVERIFY(!QFile::exists(m_dir.filePath(u"~"_s + QFileInfo(m_path).fileName())));
        // A second open reads from disk, so the last update must already be written while the
        // first object is still alive.
        QVERIFY(*QlDocumentDatabase::open(m_path, codecOf(kPassword))->get(u"ql_accounts"_s, u"a"_s) == account(updates));
    }

    void compactionAtOpenDropsDeletedRecords()
    {
        {
            auto database = QlDocumentDatabase::open(m_path, codecOf(kPassword));
            for (int i = 0; i < 4; ++i)
                database->put(u"s"_s, QString::number(i), account(i));
            for (int i = 0; i < 3; ++i)
                database->remove(u"s"_s, QString::number(i));
            // The lines are 1 meta, 4 puts, 3 deletion marks and this update, 9 in all. Obsolete
            // are the three removed puts and the older value of 3; the marks are not counted, or
            // the total would be 7 and the file would have been compacted.
            database->put(u"s"_s, u"3"_s, account(9));
            QCOMPARE(fileLines(m_path).size(), 9); // 4 obsolete: no compaction yet
        }
        // Opening must count the 4 obsolete lines already in the file. The two puts below then
        // bring the total to 6 and compact it; counted from zero they would make just 2.
        auto database = QlDocumentDatabase::open(m_path, codecOf(kPassword));
        database->put(u"s"_s, u"3"_s, account(10));
        database->put(u"s"_s, u"3"_s, account(11)); // 6 of 11 obsolete
        QCOMPARE(fileLines(m_path).size(), 2);
        QCOMPARE(database->records(u"s"_s).size(), 1);
    }

    void openErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // A whole, valid database made with another password, so that the signature is the one
        // thing wrong. It has a fixed name because the data function runs before init() sets a
        // path for the first row.
        const QByteArray foreign = QlDocumentDatabase::open(m_dir.filePath(u"foreign.db"_s), codecOf(u"other"_s))
                                       ? ql::test::readFile(m_dir.filePath(u"foreign.db"_s))
                                       : QByteArray();
        QTest::newRow("another password") << foreign << u"Invalid codec signature"_s;
        // A file that exists but is empty is an error, unlike a missing file, which is created.
        // Taking it for a new database would hide the loss of its records.
        QTest::newRow("emptied (a crash or a full disk)") << QByteArray() << u"Empty database file"_s;
        QTest::newRow("blank lines only") << "\n\r\n"_ba << u"Invalid database format"_s;
        QTest::newRow("not JSON") << "garbage\n"_ba << u"Invalid database format"_s;
        QTest::newRow("JSON without a version") << "{\"codec\":\"x\"}\n"_ba << u"Invalid database format"_s;
        // From here on the line counts as a meta line, since it has a version, and the complaint
        // moves from the format to the codec signature.
        QTest::newRow("meta without a codec") << "{\"version\":1}\n"_ba << u"Invalid codec signature"_s;
        QTest::newRow("codec that is not text") << "{\"version\":1,\"codec\":{}}\n"_ba << u"Invalid codec signature"_s;
    }

    void openErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QVERIFY(ql::test::writeFile(m_path, content));
        // The message is compared as well as the type, so the exception is caught by hand. The
        // opener puts this message in its log when it recreates a database.
        try {
            QlDocumentDatabase::open(m_path, codecOf(kPassword));
            QFAIL("opened");
        } catch (const DatabaseException& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
        // A failed open must not write to the file, because the opener moves it aside for
        // safekeeping.
        QCOMPARE(ql::test::readFile(m_path), content); // left as it was
    }

    void unreadableLinesAreSkippedAndCompactedAway()
    {
        {
            auto database = QlDocumentDatabase::open(m_path, codecOf(kPassword));
            database->put(u"s"_s, u"a"_s, account(1));
        }
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::Append));
        // Both lines end in a carriage return and newline. The first has a well-formed nonce and
        // then text that does not decode to a record; the second is a valid record, but not
        // encoded.
        file.write("AAAAAAAAAAA=broken\r\n{\"key\":\"p\",\"store\":\"s\",\"value\":5}\r\n");
        file.close();
        // Capturing starts before the open, which is when the skipped lines are reported.
        auto sink = ql::test::captureLog();
        auto database = QlDocumentDatabase::open(m_path, codecOf(kPassword));
        QVERIFY(*database->get(u"s"_s, u"a"_s) == account(1));
        // A plain JSON line is not a record in the file's form: skipped like the broken one.
        QVERIFY(!database->contains(u"s"_s, u"p"_s));
        QCOMPARE(sink->count(u"Skipped 2 unreadable line(s)"_s), 1);
        // The meta line and the one good record remain. Unreadable lines bring on a compaction at
        // the opening itself, even though two lines are far below the threshold for updates.
        QCOMPARE(fileLines(m_path).size(), 2);
        QVERIFY(!ql::test::readFile(m_path).contains("broken"));
        QVERIFY(!ql::test::readFile(m_path).contains("\"value\":5"));
    }

    // A line nested deeper than any record is unreadable: it is left out (logged once) and the rest of
    // the database opens.
    void deeplyNestedLinesAreSkipped_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("readable");
        // Nesting well beyond a normal record still has to be read, so that the depth limit does
        // not cost real data. The plain row shows that an unencoded line of that depth is skipped
        // in the same way.
        QTest::newRow("encrypted, 100 levels") << true << 100 << true;
        QTest::newRow("encrypted, 100,000 levels") << true << 100'000 << false;
        QTest::newRow("plain, 100,000 levels") << false << 100'000 << false;
    }
    void deeplyNestedLinesAreSkipped()
    {
        QFETCH(bool, encrypted);
        QFETCH(int, depth);
        QFETCH(bool, readable);
        {
            auto database = QlDocumentDatabase::open(m_path, codecOf(kPassword));
            database->put(u"s"_s, u"a"_s, account(1));
        }
        // The record object is the first level, so depth - 1 arrays go inside it to reach the
        // stated depth.
        const QByteArray entry = "{\"key\":\"deep\",\"store\":\"s\",\"value\":" + ql::test::nestedJsonArrays(depth - 1) + "}";
        const QByteArray nonce = "01234567"_ba;
        // The encoded line is put together by hand, nonce first and ciphertext after it, because
        // the codec's encode takes a parsed value and this text is not meant to be parsed here.
        const QByteArray line =
            encrypted ? nonce.toBase64() + Salsa20(EncryptCodec::keyOf(kPassword)).apply(entry, nonce).toBase64() : entry;
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(line + '\n');
        file.close();
        auto sink = ql::test::captureLog();
        {
            // The put after the skipped line checks that the database can still be written once it
            // has been compacted.
            auto database = QlDocumentDatabase::open(m_path, codecOf(kPassword));
            database->put(u"s"_s, u"b"_s, account(2));
        }
        const QString skipped = u"[QlDocumentDatabase]  Skipped 1 unreadable line(s) of %1; the file is compacted "
                                u"without them"_s.arg(QFileInfo(m_path).fileName());
        QCOMPARE(sink->count(skipped), readable ? 0 : 1);

        auto database = QlDocumentDatabase::open(m_path, codecOf(kPassword));
        QVERIFY(*database->get(u"s"_s, u"a"_s) == account(1));
        QVERIFY(*database->get(u"s"_s, u"b"_s) == account(2));
        QCOMPARE(database->contains(u"s"_s, u"deep"_s), readable);
        // Meta, a, deep and b if the line is readable; otherwise deep is gone and three lines are
        // left.
        QCOMPARE(fileLines(m_path).size(), readable ? 4 : 3);
        // The sink has listened through both openings. A second report would mean that the bad
        // line was still in the file.
        QCOMPARE(sink->count(u"unreadable line"_s), readable ? 0 : 1); // compacted away at the first opening
    }

    void openerMakesOnePasswordForEveryDatabase()
    {
        auto store = std::make_shared<ql::MemorySecureStore>();
        QlDatabaseIoImp opener(store);
        // Both openings are started before either is waited for, so two requests can meet while no
        // password is stored yet. They must end up sharing one, or one file would be written with
        // a password that is then lost.
        auto first = ql::test::observe(opener.openDatabase(m_path));
        auto second = ql::test::observe(opener.openDatabase(m_path + u"-chat"_s));
        QVERIFY(ql::test::spinUntil([&] { return first->done && second->done; }));
        QVERIFY(!first->failure && !second->failure);
        QCOMPARE(store->entries().size(), 1);
        const QString password = store->entries().value(QlDatabaseIoImp::passwordKey());
        QVERIFY(QRegularExpression(u"^[0-9a-f]{40}$"_s).match(password).hasMatch());
        // The decoder gets the password from the store, which shows that both files were really
        // written with it.
        for (const QString& path : {m_path, m_path + u"-chat"_s})
            QVERIFY(!ql::test::runDatabaseDecoder({u"decode"_s, u"--password"_s, password, path}).isNull());

        // A later opener reads the same password.
        QlDatabaseIoImp later(store);
        (*first->value)->put(u"s"_s, u"k"_s, 1);
        // Finding k shows that the later opener decoded the same file and did not start a new one;
        // the store still has its single entry.
        QVERIFY(*ql::test::run(later.openDatabase(m_path))->get(u"s"_s, u"k"_s) == Json(1));
        QCOMPARE(store->entries().size(), 1);
    }

    void unreadableDatabaseIsMovedAsideNotDeleted()
    {
        auto sink = ql::test::captureLog();
        auto store = std::make_shared<ql::MemorySecureStore>();
        QlDatabaseIoImp opener(store);
        // Numbered from 1 once the plain name is taken.
        for (const QString& suffix : {u".unreadable"_s, u".unreadable-1"_s, u".unreadable-2"_s}) {
            QVERIFY(ql::test::writeFile(m_path, "not a database\n"));
            auto database = ql::test::run(opener.openDatabase(m_path));
            QVERIFY(database->records(u"s"_s).isEmpty());
            // The caller gets a working, empty database in place of the bad file: one meta line
            // and no records.
            QCOMPARE(fileLines(m_path).size(), 1);
            QCOMPARE(ql::test::readFile(m_path + suffix), "not a database\n"_ba);
        }
        QCOMPARE(sink->count(u"[QlDatabaseIoImp]  Failed to open database. Will recreate it. Invalid database format"_s), 3);
    }

    void secureStoreFailureReachesTheCaller()
    {
        auto store = std::make_shared<ql::MemorySecureStore>();
        // The failure is set for reading the password entry, the first thing an opening needs.
        store->failOn(ql::MemorySecureStore::Operation::Read, QlDatabaseIoImp::passwordKey());
        QlDatabaseIoImp opener(store);
        QVERIFY_THROWS_EXCEPTION(std::exception, ql::test::run(opener.openDatabase(m_path)));
        // The password is fetched before the path is touched, so the failure leaves no file behind
        // that would have no known password.
        QVERIFY(!QFile::exists(m_path));
    }

private:
    QTemporaryDir m_dir;
    // Set anew by init() for each run; the test for new files replaces it with a path in a folder
    // that does not exist.
    QString m_path;
    int m_counter = 0;
};

#include "tst_document_database.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestDocumentDatabase)
