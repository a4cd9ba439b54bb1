// Typed values over the general box, the stored-accounts record, and the language setting's store.
#include "box_test_support.h"

#include "ql_local_storage/account_box_model.h"
#include "ql_local_storage/box_error.h"
#include "ql_local_storage/box_store.h"
#include "ql_local_storage/key_value_storage.h"

#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::BoxValue;
using Json = ql::KeyValueStorage::Json;

// Each test has a KeyValueStorage over one general box and checks it from both sides: what the
// storage writes is looked up in the box, and what the box holds is read through the storage. The
// account tests go one layer lower, to the bytes that the adapter writes and reads through
// BoxWriter and BoxReader, and to a separate box of account records. The storage's writes return
// tasks, so they go through ql::test::run().
class TstKeyValueStorage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storedForms();
    void reads_data();
    void reads();
    void failingReads();
    void emptyMapOrListDeletes();
    void languageStore();
    void accountRecordRoundTrip();
    void accountRecordWritesAllFieldsInOrder();
    void accountRecordReadsAnyOrder_data();
    void accountRecordReadsAnyOrder();
    void accountsBoxView();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ql::BoxStore> m_store;
    std::shared_ptr<ql::Box> m_box;
    std::unique_ptr<ql::KeyValueStorage> m_storage;
};

void TstKeyValueStorage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_unique<ql::BoxStore>();
    m_store->setFolder(m_dir->path());
    // The store needs the adapter to handle account records. The tests that use BoxWriter and
    // BoxReader directly build their own BoxAdapters instead.
    m_store->registerAdapter(std::make_shared<ql::AccountBoxModelAdapter>());
    m_box = m_store->open(ql::KeyValueStorage::boxName(), ql::test::fixedCipher());
    m_storage = std::make_unique<ql::KeyValueStorage>(m_box);
}

void TstKeyValueStorage::cleanup()
{
    // The order runs from user to used: storage, box, store, folder. The store thus closes its
    // files before the folder is deleted.
    m_storage.reset();
    m_box.reset();
    m_store.reset();
    m_dir.reset();
}

// putString() also takes a Boolean, which stays a Boolean in the box. Integers are stored as
// decimal text, maps and lists as compact JSON text; "b" stays before "a", so the order of
// insertion is kept.
void TstKeyValueStorage::storedForms()
{
    ql::test::run(m_storage->putString(u"text"_s, u"hello"_s));
    ql::test::run(m_storage->putString(u"flag"_s, true));
    ql::test::run(m_storage->putInt(u"count"_s, 3));
    ql::test::run(m_storage->putInt(u"negative"_s, -42));
    ql::test::run(m_storage->putMap(u"map"_s, Json {{"b", 1}, {"a", {1, 2}}}));
    ql::test::run(m_storage->putList(u"list"_s, Json::array({"x", true})));

    // As the box holds them, after a reopen.
    m_store->closeAll();
    // closeAll() has given up the lock; without it this second store could not open the same box.
    ql::BoxStore store;
    store.setFolder(m_dir->path());
    // The name is written out here instead of taken from boxName(), so a change of that name,
    // which would leave stored data behind, fails this test.
    auto box = store.open(u"quillorane_box"_s, ql::test::fixedCipher());
    QCOMPARE(box->get(u"text"_s), BoxValue(u"hello"_s));
    QCOMPARE(box->get(u"flag"_s), BoxValue(true));
    QCOMPARE(box->get(u"count"_s), BoxValue(u"3"_s));
    QCOMPARE(box->get(u"negative"_s), BoxValue(u"-42"_s));
    QCOMPARE(box->get(u"map"_s), BoxValue(u"{\"b\":1,\"a\":[1,2]}"_s));
    QCOMPARE(box->get(u"list"_s), BoxValue(u"[\"x\",true]"_s));
}

void TstKeyValueStorage::reads_data()
{
    QTest::addColumn<BoxValue>("stored"); // null: the key is absent
    QTest::addColumn<QString>("asString");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<QString>("asMap");
    QTest::addColumn<QString>("asList");

    QTest::newRow("absent") << BoxValue() << u""_s << false << u"none"_s << u"none"_s;
    QTest::newRow("text") << BoxValue(u"plain"_s) << u"plain"_s << false << u"none"_s << u"none"_s;
    // Only a stored Boolean counts for getBool(); the text "true" gives the default, false.
    QTest::newRow("text \"true\" is not a Boolean") << BoxValue(u"true"_s) << u"true"_s << false << u"none"_s << u"none"_s;
    // getString() throws on a Boolean, while getMap() and getList() answer as if the key were
    // absent.
    QTest::newRow("Boolean") << BoxValue(true) << u"<fails>"_s << true << u"none"_s << u"none"_s;
    QTest::newRow("JSON object") << BoxValue(u"{\"k\":[1]}"_s) << u"{\"k\":[1]}"_s << false << u"{\"k\":[1]}"_s << u"none"_s;
    QTest::newRow("JSON array") << BoxValue(u"[1,2]"_s) << u"[1,2]"_s << false << u"none"_s << u"[1,2]"_s;
    QTest::newRow("not JSON") << BoxValue(u"{oops"_s) << u"{oops"_s << false << u"none"_s << u"none"_s;
}

void TstKeyValueStorage::reads()
{
    QFETCH(BoxValue, stored);
    QFETCH(QString, asString);
    QFETCH(bool, asBool);
    QFETCH(QString, asMap);
    QFETCH(QString, asList);
    // A null value stands for an absent key, so nothing is written and the readers meet a missing
    // entry.
    if (!stored.isNull())
        m_box->put(u"k"_s, stored);

    QString text;
    try {
        text = m_storage->getString(u"k"_s);
    } catch (const ql::TypeError&) {
        text = u"<fails>"_s;
    }
    QCOMPARE(text, asString);
    QCOMPARE(m_storage->getBool(u"k"_s), asBool);
    // The default applies whenever the stored value is not a Boolean, not just when the key is
    // absent: for the text "true" the line above gives false and this one true.
    QCOMPARE(m_storage->getBool(u"k"_s, true), stored.is<bool>() ? asBool : true);
    auto show = [](const std::optional<Json>& json) { return json ? QString::fromStdString(json->dump()) : u"none"_s; };
    QCOMPARE(show(m_storage->getMap(u"k"_s)), asMap);
    QCOMPARE(show(m_storage->getList(u"k"_s)), asList);
    if (stored.isNull()) {
        QCOMPARE(m_storage->getString(u"k"_s, u"fallback"_s), u"fallback"_s);
        QCOMPARE(m_storage->getInt(u"k"_s), 0);
        QCOMPARE(m_storage->getInt(u"k"_s, 7), 7);
    }
}

// getInt() separates two failures: text that is not wholly a number, such as "12x", is a
// FormatException, and a value that is not text is a TypeError. An absent key is neither and gives
// the default, as reads() checks.
void TstKeyValueStorage::failingReads()
{
    m_box->put(u"text"_s, u"12x"_s);
    m_box->put(u"flag"_s, false);
    m_box->put(u"number"_s, u"-12"_s);
    QVERIFY_THROWS_EXCEPTION(ql::FormatException, m_storage->getInt(u"text"_s));
    QVERIFY_THROWS_EXCEPTION(ql::TypeError, m_storage->getInt(u"flag"_s));
    QCOMPARE(m_storage->getInt(u"number"_s), -12);
}

void TstKeyValueStorage::emptyMapOrListDeletes()
{
    ql::test::run(m_storage->putMap(u"map"_s, Json {{"a", 1}}));
    ql::test::run(m_storage->putList(u"list"_s, Json::array({1})));
    ql::test::run(m_storage->putMap(u"map"_s, Json::object()));
    ql::test::run(m_storage->putList(u"list"_s, std::nullopt));
    QVERIFY(!m_box->containsKey(u"map"_s));
    QVERIFY(!m_box->containsKey(u"list"_s));
    QCOMPARE(m_storage->getMap(u"map"_s), std::nullopt);

    ql::test::run(m_storage->putString(u"gone"_s, u"x"_s));
    ql::test::run(m_storage->remove(u"gone"_s));
    ql::test::run(m_storage->remove(u"gone"_s));
    QVERIFY(!m_box->containsKey(u"gone"_s));
    // The array is not empty, so it cannot pass as a deletion; putMap() must refuse it for not
    // being an object.
    QVERIFY_THROWS_EXCEPTION(ql::ArgumentError, ql::test::run(m_storage->putMap(u"map"_s, Json::array({1}))));
}

void TstKeyValueStorage::languageStore()
{
    // The calls go through the LanguageStore interface, yet the value must land in the same box,
    // under the unchanged key.
    ql::LanguageStore& store = *m_storage;
    ql::test::run(store.putString(u"SELECTED_LANGUAGE"_s, u"de"_s));
    QCOMPARE(store.getString(u"SELECTED_LANGUAGE"_s), u"de"_s);
    QCOMPARE(m_box->get(u"SELECTED_LANGUAGE"_s), BoxValue(u"de"_s));
    ql::test::run(store.remove(u"SELECTED_LANGUAGE"_s));
    QCOMPARE(store.getString(u"SELECTED_LANGUAGE"_s, u"en"_s), u"en"_s);
}

void TstKeyValueStorage::accountRecordRoundTrip()
{
    auto account = std::make_shared<ql::AccountBoxModel>();
    account->id = u"42"_s;
    account->firstName = u"Ada"_s;
    account->accessToken = u"access-secret"_s;
    account->refreshToken = u"refresh-secret"_s;
    account->organizationId = u"7"_s;
    account->region = u"eu-central"_s;
    // A flag set to false differs from one that was never set, so it must come back as false and
    // not as empty.
    account->extraFlag11 = false;
    m_box->put(u"42"_s, BoxValue::Record(account));

    m_store->closeAll();
    ql::BoxStore store;
    store.setFolder(m_dir->path());
    store.registerAdapter(std::make_shared<ql::AccountBoxModelAdapter>());
    auto box = store.open(u"quillorane_box"_s, ql::test::fixedCipher());
    const BoxValue stored = box->get(u"42"_s);
    const auto* read = stored.as<BoxValue::Record>();
    QVERIFY(read && *read);
    // The record read back is a new object, so the contents are compared and not the pointers.
    QCOMPARE(*dynamic_cast<const ql::AccountBoxModel*>(read->get()), *account);

    const QString text = account->toString();
    QVERIFY(text.contains(u"id: 42"_s) && text.contains(u"region: eu-central"_s));
    // Both tokens contain "secret", so one search shows that toString() prints neither.
    QVERIFY(!text.contains(u"secret"_s));
    QVERIFY(ql::AccountBoxModelAdapter() == ql::AccountBoxModelAdapter());
}

void TstKeyValueStorage::accountRecordWritesAllFieldsInOrder()
{
    auto account = std::make_shared<ql::AccountBoxModel>();
    account->id = u"A"_s;
    account->extraFlag11 = true;
    account->deviceId = u"D"_s;
    ql::BoxAdapters adapters;
    adapters.add(std::make_shared<ql::AccountBoxModelAdapter>());
    ql::BoxWriter writer(&adapters);
    writer.writeValue(BoxValue::Record(account));

    QByteArray expected("\x21\x10", 2); // type byte 32 + 1, sixteen fields
    // Each field is its index followed by a typed value. An unset field is written too, as a
    // single 0 byte after its index, so the whole record takes 2 + 16 + 6 + 2 + 6 + 13 = 45 bytes.
    for (char index = 0; index < 16; ++index) {
        expected.append(index);
        // Text is type 4, a four-byte length with the lowest byte first, then the characters. The
        // letter has a literal of its own because \x00A would be read as one hex escape; the
        // explicit size keeps the zero bytes.
        if (index == 0)
            expected.append("\x04\x01\x00\x00\x00"
                            "A",
                            6);
        else if (index == 11)
            expected.append("\x03\x01", 2);
        else if (index == 15)
            expected.append("\x04\x01\x00\x00\x00"
                            "D",
                            6);
        else
            expected.append('\0');
    }
    QCOMPARE(writer.bytes().toHex(' '), expected.toHex(' '));
}

void TstKeyValueStorage::accountRecordReadsAnyOrder_data()
{
    QTest::addColumn<QByteArray>("fields"); // after the type byte
    QTest::addColumn<QString>("outcome");
    // Index 0, type 4, the length 1 in four bytes and one letter make 7 bytes. `token` and `org`
    // have the same layout at indexes 5 and 9.
    const QByteArray id = QByteArray("\x00\x04\x01\x00\x00\x00"
                                     "A",
                                     7);
    const QByteArray token = QByteArray("\x05\x04\x01\x00\x00\x00"
                                        "T",
                                        7);
    const QByteArray org = QByteArray("\x09\x04\x01\x00\x00\x00"
                                      "9",
                                      7);
    QTest::newRow("only 0, 5 and 9, out of order") << QByteArray(1, 3) + org + token + id << u"A T 9"_s;
    // Index 0x63 is 99, past the last field, 15. Its value still has to be read, or the reader
    // would take those bytes for the next field's index.
    QTest::newRow("unknown index ignored") << QByteArray(1, 2) + QByteArray("\x63\x03\x01", 3) + id << u"A - -"_s;
    QTest::newRow("no fields") << QByteArray(1, 0) << u"- - -"_s;
    QTest::newRow("text in the Boolean field") << QByteArray(1, 1) + QByteArray("\x0b\x04\x00\x00\x00\x00", 6) << u"TypeError"_s;
    QTest::newRow("Boolean in a text field") << QByteArray(1, 1) + QByteArray("\x00\x03\x01", 3) << u"TypeError"_s;
    // The count promises two fields and one follows, so the read must fail instead of returning a
    // partly filled record.
    QTest::newRow("cut short") << QByteArray(1, 2) + id << u"Not enough bytes available."_s;
    QTest::newRow("a later null replaces an earlier text") << QByteArray(1, 2) + id + QByteArray("\x00\x00", 2) << u"- - -"_s;
    // The type is checked on the last value of an index only: the Boolean for field 0 is replaced
    // by "A" before it can raise a TypeError.
    QTest::newRow("a later text replaces a wrong-typed one")
        << QByteArray(1, 2) + QByteArray("\x00\x03\x01", 3) + id << u"A - -"_s;
}

void TstKeyValueStorage::accountRecordReadsAnyOrder()
{
    QFETCH(QByteArray, fields);
    QFETCH(QString, outcome);
    ql::BoxAdapters adapters;
    adapters.add(std::make_shared<ql::AccountBoxModelAdapter>());
    // 33 is the type byte 32 + 1 that the writer puts before an account record (0x21).
    const QByteArray bytes = QByteArray(1, char(33)) + fields;
    ql::BoxReader reader(bytes, &adapters);
    QString result;
    try {
        const BoxValue value = reader.readValue();
        const auto& account = dynamic_cast<const ql::AccountBoxModel&>(**value.as<BoxValue::Record>());
        auto show = [](const std::optional<QString>& field) { return field.value_or(u"-"_s); };
        result = show(account.id) + u' ' + show(account.accessToken) + u' ' + show(account.organizationId);
        // No row that reads successfully sets these fields, so they must be empty: an index that
        // does not occur leaves its field unset.
        QVERIFY(!account.contactId && !account.extraFlag11 && !account.deviceId);
    } catch (const ql::TypeError&) {
        result = u"TypeError"_s;
    } catch (const ql::BoxError& e) {
        result = e.message();
    }
    QCOMPARE(result, outcome);
}

void TstKeyValueStorage::accountsBoxView()
{
    auto accounts = m_store->open(ql::AccountBoxModel::boxName(), ql::test::fixedCipher());
    auto second = std::make_shared<ql::AccountBoxModel>();
    second->id = u"b"_s;
    auto first = std::make_shared<ql::AccountBoxModel>();
    first->id = u"a"_s;
    // The records go in as "b", "a", and the view must return them in key order, "a" first.
    accounts->putAll({{u"b"_s, BoxValue::Record(second)}, {u"a"_s, BoxValue::Record(first)}});
    ql::QLDbBox view(accounts);
    const auto values = view.values();
    QCOMPARE(values.size(), 2);
    QCOMPARE(values.at(0).id, u"a"_s);
    QCOMPARE(values.at(1).id, u"b"_s);

    accounts->close();
    try {
        // The view refuses a closed box when it is built, not at the first read.
        ql::QLDbBox closed(accounts);
        QFAIL("a view of a closed box");
    } catch (const ql::BoxError& e) {
        QCOMPARE(e.message(), u"Box has already been closed."_s);
    }
}

#include "tst_key_value_storage.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TstKeyValueStorage)
