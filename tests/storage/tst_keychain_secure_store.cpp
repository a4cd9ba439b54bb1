// The keychain secure store and a fresh start against a real Secret Service. Runs only on a private
// session bus with a throwaway keyring (see CMakeLists.txt): it never touches the member's own keyring.
#include "box_test_support.h"

#include "kit/patience.h"
#include "platform/secure_store/keychain_index.h"
#include "platform/secure_store/keychain_secure_store.h"
#include "platform/secure_store/secret_service_warm_up.h"
#include "ql_local_storage/box_error.h"
#include "ql_local_storage/ql_local_storage.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cstring>
#include <new>

#include <qcoro/qcorotask.h>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

class TstKeychainSecureStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void entriesAndIndex();
    void indexText_data();
    void indexText();
    void twoStoreObjectsListEachOthersEntries_data();
    void twoStoreObjectsListEachOthersEntries();
    void freshStart();
    void callsOutliveTheStore_data();
    void callsOutliveTheStore();

private:
    // A service of its own per run, so that earlier runs leave nothing behind to find.
    static QString freshService() { return u"QuilloraneTest-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces); }
    static std::shared_ptr<ql::KeychainSecureStore> makeStore()
    {
        return std::make_shared<ql::KeychainSecureStore>(freshService());
    }
};

void TstKeychainSecureStore::initTestCase()
{
    if (qEnvironmentVariable("QL_TEST_PRIVATE_KEYRING") != u"1"_s)
        QFAIL("Run this test through CTest: it needs its private session bus and keyring.");
    // As the program does from its start: the connection to the Secret Service is made on a thread of its
    // own before the first keychain job, and every case below runs over it.
    ql::warmUpSecretService();
    QL_TRY_VERIFY(ql::secretServiceWarmUpFinished());
}

void TstKeychainSecureStore::entriesAndIndex()
{
    const QString service = freshService();
    auto store = std::make_shared<ql::KeychainSecureStore>(service);
    QCOMPARE(ql::test::run(store->read(u"absent"_s)), std::nullopt);
    ql::test::run(store->write(u"one"_s, u"1"_s));
    ql::test::run(store->write(u"two"_s, u"2"_s));
    ql::test::run(store->write(u"one"_s, u"uno"_s));
    QCOMPARE(ql::test::run(store->read(u"one"_s)), u"uno"_s);

    // A second store object (another start) finds the entries through the index.
    ql::KeychainSecureStore again(service);
    const QMap<QString, QString> expected {{u"one"_s, u"uno"_s}, {u"two"_s, u"2"_s}};
    QCOMPARE(ql::test::run(again.readAll()), expected);
    QCOMPARE(ql::test::run(store->readAll()), expected);

    ql::test::run(store->write(u"two"_s, std::nullopt));
    QCOMPARE(ql::test::run(store->read(u"two"_s)), std::nullopt);
    ql::test::run(store->remove(u"absent"_s));
    QCOMPARE(ql::test::run(store->readAll()), (QMap<QString, QString> {{u"one"_s, u"uno"_s}}));

    ql::test::run(store->deleteAll());
    QCOMPARE(ql::test::run(store->readAll()), (QMap<QString, QString> {}));
    QCOMPARE(ql::test::run(store->read(u"one"_s)), std::nullopt);
}

void TstKeychainSecureStore::indexText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("good") << u"[\"a\",\"b\"]"_s << QStringList {u"a"_s, u"b"_s};
    QTest::newRow("unsorted, duplicates") << u"[\"c\",\"a\",\"c\",\"b\",\"a\"]"_s << QStringList {u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("escaped duplicate") << u"[\"b\",\"\\u0062\",\"a\"]"_s << QStringList {u"a"_s, u"b"_s};
    QTest::newRow("lists itself") << u"[\"ql_secure_store_index\",\"a\"]"_s << QStringList {u"a"_s};
    QTest::newRow("entries not texts") << u"[1,\"a\",null,true,{\"b\":\"c\"},[\"c\"]]"_s << QStringList {u"a"_s};
    QTest::newRow("empty array") << u"[]"_s << QStringList {};
    QTest::newRow("empty text") << QString() << QStringList {};
    QTest::newRow("cut short") << u"[\"a\",\"b"_s << QStringList {};
    QTest::newRow("text after the array") << u"[\"a\"] [\"b\"]"_s << QStringList {};
    QTest::newRow("object") << u"{\"a\":\"b\"}"_s << QStringList {};
    QTest::newRow("one text") << u"\"a\""_s << QStringList {};
    QTest::newRow("not JSON") << u"a,b"_s << QStringList {};
}

// The reader alone, then the same text as the index entry of a keychain that holds a, b and c: the
// store lists what the reader gives, and its next write leaves an index that reads back.
void TstKeychainSecureStore::indexText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, keys);
    const QString indexKey = ql::KeychainSecureStore::indexKey();
    QCOMPARE(ql::readKeychainIndex(text, indexKey), keys);
    QCOMPARE(ql::readKeychainIndex(ql::writeKeychainIndex(keys), indexKey), keys);

    auto store = makeStore();
    for (const QString& key : {u"a"_s, u"b"_s, u"c"_s})
        ql::test::run(store->write(key, key.toUpper()));
    ql::test::run(store->write(indexKey, text));
    QCOMPARE(ql::test::run(store->readAll()).keys(), keys);
    ql::test::run(store->write(u"d"_s, u"D"_s));
    QCOMPARE(ql::test::run(store->readAll()).keys(), keys + QStringList {u"d"_s});
    for (const QString& key : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
        ql::test::run(store->remove(key));
    ql::test::run(store->deleteAll());
}

void TstKeychainSecureStore::twoStoreObjectsListEachOthersEntries_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("one after the other") << false;
    QTest::newRow("at the same time") << true;
}

// Two objects of one service (the session's and the chat cache's, say): neither drops the other's keys
// from the list, so "read all" (and the sign-out that deletes through it) finds every entry.
void TstKeychainSecureStore::twoStoreObjectsListEachOthersEntries()
{
    QFETCH(bool, atOnce);
    const QString service = freshService();
    ql::KeychainSecureStore first(service);
    ql::KeychainSecureStore second(service);
    // Each object has read the list before the other writes.
    QCOMPARE(ql::test::run(first.readAll()), (QMap<QString, QString> {}));
    QCOMPARE(ql::test::run(second.readAll()), (QMap<QString, QString> {}));
    if (atOnce) {
        auto a = ql::test::observe(first.write(u"QLX_BOX_ENCRYPT_KEY"_s, u"box"_s));
        auto b = ql::test::observe(second.write(u"ql_secure_messaging_asymmetric_key"_s, u"pair"_s));
        auto c = ql::test::observe(first.write(u"deviceToken"_s, u"token"_s));
        auto d = ql::test::observe(second.write(u"ql_shared_db_password_key"_s, u"db"_s));
        QVERIFY(ql::test::spinUntil([&] { return a->done && b->done && c->done && d->done; }));
        QVERIFY(!a->failure && !b->failure && !c->failure && !d->failure);
    } else {
        ql::test::run(first.write(u"QLX_BOX_ENCRYPT_KEY"_s, u"box"_s));
        ql::test::run(second.write(u"ql_secure_messaging_asymmetric_key"_s, u"pair"_s));
        ql::test::run(first.write(u"deviceToken"_s, u"token"_s));
        ql::test::run(second.write(u"ql_shared_db_password_key"_s, u"db"_s));
    }
    const QMap<QString, QString> all {{u"QLX_BOX_ENCRYPT_KEY"_s, u"box"_s},
                                      {u"deviceToken"_s, u"token"_s},
                                      {u"ql_secure_messaging_asymmetric_key"_s, u"pair"_s},
                                      {u"ql_shared_db_password_key"_s, u"db"_s}};
    QCOMPARE(ql::test::run(first.readAll()), all);
    QCOMPARE(ql::test::run(second.readAll()), all);

    // A deletion through one object is seen by the other, and keeps the rest listed.
    ql::test::run(first.remove(u"deviceToken"_s));
    QMap<QString, QString> rest = all;
    rest.remove(u"deviceToken"_s);
    QCOMPARE(ql::test::run(second.readAll()), rest);
    ql::test::run(second.write(u"pushConfiguration"_s, u"config"_s));
    rest.insert(u"pushConfiguration"_s, u"config"_s);
    QCOMPARE(ql::test::run(first.readAll()), rest);

    ql::test::run(second.deleteAll());
    QCOMPARE(ql::test::run(first.readAll()), (QMap<QString, QString> {}));
    QCOMPARE(ql::test::run(first.read(u"ql_secure_messaging_asymmetric_key"_s)), std::nullopt);
}

void TstKeychainSecureStore::freshStart()
{
    QTemporaryDir dir;
    auto store = makeStore();
    {
        ql::QLLocalStorage storage;
        storage.init(dir.path());
        try {
            ql::test::run(storage.setupEncryption(ql::AppLifecycleState::inactive, store));
            QFAIL("a key was made while not resumed");
        } catch (const ql::BoxError& e) {
            QCOMPARE(e.message(), u"app is NOT resumed is AppLifecycleState.inactive -do not consider making new db key"_s);
        }
        QCOMPARE(ql::test::run(store->read(u"QLX_BOX_ENCRYPT_KEY"_s)), std::nullopt);

        ql::test::run(storage.setupEncryption(std::nullopt, store));
        storage.openBox(u"quillorane_box"_s)->put(u"k"_s, u"v"_s);
    }
    const std::optional<QString> key = ql::test::run(store->read(u"QLX_BOX_ENCRYPT_KEY"_s));
    QVERIFY(key);
    QCOMPARE(key->size(), 44);
    const auto decoded =
        QByteArray::fromBase64Encoding(key->toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(decoded);
    QCOMPARE(decoded.decoded.size(), 32);
    QCOMPARE(ql::test::run(store->readAll()).keys(), (QStringList {u"QLX_BOX_ENCRYPT_KEY"_s, u"dummyKey"_s}));
    // The probe entry holds the fixed probe text, nothing secret.
    QCOMPARE(ql::test::run(store->read(u"dummyKey"_s)), ql::QLLocalStorage::probeValue());

    // The next start reads the key back from the keychain and opens the box.
    ql::QLLocalStorage next;
    next.init(dir.path());
    ql::test::run(next.setupEncryption(ql::AppLifecycleState::paused, store));
    QCOMPARE(next.openBox(u"quillorane_box"_s)->get(u"k"_s), ql::BoxValue(u"v"_s));
    ql::test::run(store->deleteAll());
}

void TstKeychainSecureStore::callsOutliveTheStore_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("write") << u"write"_s;
    QTest::newRow("write of no value") << u"write none"_s;
    QTest::newRow("remove") << u"remove"_s;
    QTest::newRow("read") << u"read"_s;
    QTest::newRow("read all") << u"read all"_s;
    QTest::newRow("delete all") << u"delete all"_s;
}

// A caller may drop the store while its keychain jobs run (a screen's container disposed at once): every
// call goes on and ends without the store. The store lives in a buffer that is overwritten when it goes,
// so any later use of it reads garbage.
void TstKeychainSecureStore::callsOutliveTheStore()
{
    QFETCH(QString, call);
    const QString service = freshService();
    ql::KeychainSecureStore setUp(service);
    ql::test::run(setUp.write(u"kept"_s, u"1"_s));
    ql::test::run(setUp.write(u"gone"_s, u"2"_s));

    alignas(ql::KeychainSecureStore) unsigned char buffer[sizeof(ql::KeychainSecureStore)];
    auto* store = new (buffer) ql::KeychainSecureStore(service);
    std::shared_ptr<ql::test::Outcome<void>> done;
    std::shared_ptr<ql::test::Outcome<std::optional<QString>>> read;
    std::shared_ptr<ql::test::Outcome<QMap<QString, QString>>> all;
    if (call == u"write"_s)
        done = ql::test::observe(store->write(u"new"_s, u"3"_s));
    else if (call == u"write none"_s)
        done = ql::test::observe(store->write(u"gone"_s, std::nullopt));
    else if (call == u"remove"_s)
        done = ql::test::observe(store->remove(u"gone"_s));
    else if (call == u"read"_s)
        read = ql::test::observe(store->read(u"kept"_s));
    else if (call == u"read all"_s)
        all = ql::test::observe(store->readAll());
    else
        done = ql::test::observe(store->deleteAll());
    store->~KeychainSecureStore();
    std::memset(buffer, 0xa5, sizeof(buffer));

    QVERIFY(ql::test::spinUntil([&] { return (done && done->done) || (read && read->done) || (all && all->done); }));
    QMap<QString, QString> expected {{u"kept"_s, u"1"_s}, {u"gone"_s, u"2"_s}};
    if (call == u"write"_s) {
        QVERIFY(!done->failure);
        expected.insert(u"new"_s, u"3"_s);
    } else if (call == u"write none"_s || call == u"remove"_s) {
        QVERIFY(!done->failure);
        expected.remove(u"gone"_s);
    } else if (call == u"read"_s) {
        QVERIFY(!read->failure);
        QCOMPARE(read->value.value(), std::optional<QString>(u"1"_s));
    } else if (call == u"read all"_s) {
        QVERIFY(!all->failure);
        QCOMPARE(all->value.value(), expected);
    } else {
        QVERIFY(!done->failure);
        expected.clear();
    }
    QCOMPARE(ql::test::run(setUp.readAll()), expected);
    ql::test::run(setUp.deleteAll());
}

#include "tst_keychain_secure_store.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TstKeychainSecureStore)
