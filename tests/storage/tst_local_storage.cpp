// The box key in the secure store: made on a fresh start while resumed, moved from the older entry,
// refused when the store is unusable or the key unreadable; boxes opened with it.
#include "box_test_support.h"

#include "kit/capture_sink.h"
#include "kit/fake_clock.h"
#include "kit/temp_home.h"
#include "platform/secure_store/keychain_trouble.h"
#include "platform/secure_store/memory_secure_store.h"
#include "platform_plugins/platform_exception.h"
#include "ql_local_storage/box_error.h"
#include "ql_local_storage/ql_local_storage.h"
#include "ql_logging/log_environment.h"

#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::AppLifecycleState;
using ql::MemorySecureStore;
using Op = ql::MemorySecureStore::Operation;

namespace {

const QString kKeyEntry = u"QLX_BOX_ENCRYPT_KEY"_s;
const QString kOldEntry = u"BOX_ENCRYPT_KEY"_s;

// The fill byte makes each key recognisable and the default size is that of a valid key. 32 bytes
// encode to 44 characters with one "=" at the end; 31 bytes also give 44, with two, so the text's
// length does not show a short key.
QString keyText(char fill, int size = 32)
{
    return QString::fromLatin1(QByteArray(size, fill).toBase64(QByteArray::Base64UrlEncoding));
}

// Runs setupEncryption to its end; the failure's type and text, or empty texts on success.
std::pair<QString, QString> setUp(ql::QLLocalStorage& storage, std::optional<AppLifecycleState> state,
                                  std::shared_ptr<MemorySecureStore> store)
{
    // The specific types are caught ahead of std::exception because the first matching handler
    // wins. For a PlatformException the code is returned instead of the message, so the tests
    // compare against a text such as "test-failure".
    try {
        ql::test::run(storage.setupEncryption(state, store));
        // An empty braced pair holds two null strings, which is what the tests compare with when
        // they expect success.
        return {};
    } catch (const ql::BoxError& e) {
        return {u"BoxError"_s, e.message()};
    } catch (const ql::platform_plugins::PlatformException& e) {
        return {u"PlatformException"_s, e.code()};
    } catch (const std::exception& e) {
        return {u"Exception"_s, QString::fromStdString(e.what())};
    }
}

} // namespace

class TstLocalStorage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void freshStartWhileResumedMakesKey_data();
    void freshStartWhileResumedMakesKey();
    void freshStartNotResumedMakesNoKey_data();
    void freshStartNotResumedMakesNoKey();
    void storedKeyOpensBoxesInAnyState();
    void unusableSecureStore_data();
    void unusableSecureStore();
    void unusableStoreKeepsTheKeychainCause();
    void olderKeyEntryMoves();
    void olderKeyEntryMoveFails_data();
    void olderKeyEntryMoveFails();
    void unreadableKey_data();
    void unreadableKey();
    void waitUntilUsablePollsEvery100ms();
    void registerAdapterOnce();

private:
    std::unique_ptr<ql::test::TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<MemorySecureStore> m_store;
    std::unique_ptr<ql::QLLocalStorage> m_storage;
    // One sink lives as long as the test object: the logger receives it once in initTestCase(), so
    // init() empties it instead of making a new one that would get no lines.
    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
};

void TstLocalStorage::initTestCase()
{
    ql::setCurrentEnvironment(u"Environment.prod"_s);
    ql::QLLogger::initialize({m_sink});
}

void TstLocalStorage::init()
{
    // Qt Test calls init() before each data row too, so every row starts with an empty store, an
    // empty box folder and a storage without a cipher.
    m_home = std::make_unique<ql::test::TempHome>();
    m_dir = std::make_unique<QTemporaryDir>();
    m_store = std::make_shared<MemorySecureStore>();
    m_storage = std::make_unique<ql::QLLocalStorage>();
    m_storage->init(m_dir->path());
    m_sink->clear();
}

void TstLocalStorage::cleanup()
{
    // No key text ever reaches a log line.
    for (const QString& value : m_store->entries()) {
        // The probe's own value is exempt; every other value still stored when a test ends counts
        // as a key and must be absent from the captured lines.
        if (value != ql::QLLocalStorage::probeValue())
            QVERIFY2(!m_sink->contains(value), qPrintable(m_sink->lines().join(u'\n')));
    }
    // The storage goes first, so that it is gone before the folder with its box files is deleted.
    m_storage.reset();
    m_dir.reset();
    m_home.reset();
}

void TstLocalStorage::freshStartWhileResumedMakesKey_data()
{
    QTest::addColumn<std::optional<AppLifecycleState>>("state");
    // An empty optional means that no lifecycle state has arrived yet. It has to count like
    // resumed, or a first start without a shown window could make no key.
    QTest::newRow("no state reported yet (first start into the tray)") << std::optional<AppLifecycleState>();
    QTest::newRow("resumed") << std::optional(AppLifecycleState::resumed);
}

void TstLocalStorage::freshStartWhileResumedMakesKey()
{
    QFETCH(std::optional<AppLifecycleState>, state);
    QCOMPARE(setUp(*m_storage, state, m_store), std::make_pair(QString(), QString()));

    const QString text = m_store->entries().value(kKeyEntry);
    QCOMPARE(text.size(), 44);
    // Without the abort option Qt skips characters outside the alphabet and still reports success,
    // so a wrongly encoded key would go unnoticed here.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(decoded);
    // The decoded size is what proves a full key, since 44 characters would also fit 31 bytes.
    QCOMPARE(decoded.decoded.size(), 32);
    // The write-then-read probe leaves its entry behind, so the store holds it beside the key from
    // here on.
    QCOMPARE(m_store->entries().value(u"dummyKey"_s), u"makbkNbqoq"_s);
    QVERIFY(m_sink->contains(u"fortunaRandomKeyIntList with length: 32"_s));

    auto general = m_storage->openBox(u"quillorane_box"_s);
    auto accounts = m_storage->openBox(u"accounts_box"_s);
    QCOMPARE(general->length(), 0);
    QCOMPARE(accounts->length(), 0);
    // A second open of the same name has to give back the box that is already open, not another
    // one over the same file.
    QCOMPARE(m_storage->openBox(u"quillorane_box"_s), general);

    // The box is written with that key: a store with the key read back opens it.
    general->put(u"k"_s, u"v"_s);
    m_storage.reset();
    ql::QLLocalStorage again;
    again.init(m_dir->path());
    // In the paused state no key can be made, so success here means that the stored one was read;
    // the next line checks that it was not replaced either.
    QCOMPARE(setUp(again, AppLifecycleState::paused, m_store), std::make_pair(QString(), QString()));
    QCOMPARE(m_store->entries().value(kKeyEntry), text);
    QCOMPARE(again.openBox(u"quillorane_box"_s)->get(u"k"_s), ql::BoxValue(u"v"_s));
}

void TstLocalStorage::freshStartNotResumedMakesNoKey_data()
{
    QTest::addColumn<std::optional<AppLifecycleState>>("state");
    QTest::addColumn<QString>("stateText");
    QTest::newRow("inactive") << std::optional(AppLifecycleState::inactive) << u"AppLifecycleState.inactive"_s;
    QTest::newRow("hidden") << std::optional(AppLifecycleState::hidden) << u"AppLifecycleState.hidden"_s;
    QTest::newRow("paused") << std::optional(AppLifecycleState::paused) << u"AppLifecycleState.paused"_s;
    QTest::newRow("detached") << std::optional(AppLifecycleState::detached) << u"AppLifecycleState.detached"_s;
}

void TstLocalStorage::freshStartNotResumedMakesNoKey()
{
    QFETCH(std::optional<AppLifecycleState>, state);
    QFETCH(QString, stateText);
    // The whole text is compared, odd spacing included. For the paused row it reads "app is NOT
    // resumed is AppLifecycleState.paused -do not consider making new db key".
    QCOMPARE(setUp(*m_storage, state, m_store),
             std::make_pair(u"BoxError"_s, u"app is NOT resumed is "_s + stateText + u" -do not consider making new db key"_s));
    // The probe entry alone is left: the store is tested for use first, and only then does the
    // lifecycle state stop the making of a key.
    QCOMPARE(m_store->entries().keys(), QStringList {u"dummyKey"_s});
    QVERIFY(m_sink->contains(u"app not resumed, do NOT even try to create a key"_s));
    try {
        // Without a cipher openBox() has to throw and name the box, instead of creating an
        // unencrypted file.
        m_storage->openBox(u"quillorane_box"_s);
        QFAIL("a box opened without a key");
    } catch (const ql::BoxError& e) {
        QCOMPARE(e.message(), u"Please run setupEncryption() without device locked before trying to open quillorane_box"_s);
    }

    // The next start, resumed, makes the key.
    QCOMPARE(setUp(*m_storage, AppLifecycleState::resumed, m_store), std::make_pair(QString(), QString()));
    // The retry runs on the same storage object, so a refused setup must leave nothing behind that
    // blocks a later one.
    QVERIFY(m_store->entries().contains(kKeyEntry));
}

void TstLocalStorage::storedKeyOpensBoxesInAnyState()
{
    const QString stored = keyText('\x07');
    m_store->setEntries({{kKeyEntry, stored}});
    // Hidden is a state in which a missing key would be refused, so this shows that the state
    // matters only when a key has to be made.
    QCOMPARE(setUp(*m_storage, AppLifecycleState::hidden, m_store), std::make_pair(QString(), QString()));
    QCOMPARE(m_store->entries().value(kKeyEntry), stored);
    m_storage->openBox(u"quillorane_box"_s)->put(u"k"_s, true);
    // The box is closed before a second store opens the same file, so the value below is read from
    // disk.
    m_storage->boxStore().closeAll();

    ql::BoxStore plain;
    plain.setFolder(m_dir->path());
    // The cipher takes the 32 raw bytes, not their base64 text. Reading the value with a cipher
    // built by hand proves that the box was written with the stored key and not with some other
    // one.
    auto sameKey = std::make_shared<const ql::BoxCipher>(QByteArray(32, '\x07'));
    QCOMPARE(plain.open(u"quillorane_box"_s, sameKey)->get(u"k"_s), ql::BoxValue(true));
}

void TstLocalStorage::unusableSecureStore_data()
{
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("logged");
    QTest::newRow("write fails") << 0 << u"PE:ISSU:Could not write to _secureStorage"_s;
    QTest::newRow("read fails") << 1 << u"PE:ISSU:Could not read from _secureStorage"_s;
    // Here no call fails; only the comparison of the value read with the value written can find
    // the fault.
    QTest::newRow("reads back another value") << 2 << u"usable = false"_s;
}

void TstLocalStorage::unusableSecureStore()
{
    QFETCH(int, failure);
    QFETCH(QString, logged);
    if (failure == 0)
        m_store->failOn(Op::Write, u"dummyKey"_s);
    else if (failure == 1)
        m_store->failOn(Op::Read, u"dummyKey"_s);
    else
        m_store->overrideRead(u"dummyKey"_s, u"something else"_s);

    QCOMPARE(setUp(*m_storage, AppLifecycleState::resumed, m_store),
             std::make_pair(u"BoxError"_s, u"Cannot read from secure storage, perhaps device is locked."_s));
    // The three faults end in the same error, so the log line is what tells them apart.
    QVERIFY(m_sink->contains(logged));
    QVERIFY(m_sink->contains(u"Warning: cannot write then read from secure storage, perhaps device is locked"_s));
    // Although the state is resumed, no key may be made: one written to a store that cannot be
    // read back would leave boxes that no later start could open.
    QVERIFY(!m_store->entries().contains(kKeyEntry));
    QVERIFY(!m_storage->hasCipher());
}

// The keychain's failure travels with the box error (nested), so the start-up can name its cause; the
// error itself stays as it was.
void TstLocalStorage::unusableStoreKeepsTheKeychainCause()
{
    m_store->failOn(Op::Write, u"dummyKey"_s,
                    std::make_exception_ptr(ql::KeychainUnavailable(ql::KeychainTrouble::Locked, u"AccessDenied"_s,
                                                                    u"Cannot create an item in a locked collection"_s)));
    // The exception is kept as a pointer because keychainTroubleOf() takes one. It also keeps the
    // exception object alive after the handler ends, so it can be rethrown for the type check and
    // still be examined afterwards.
    std::exception_ptr failure;
    try {
        ql::test::run(m_storage->setupEncryption(AppLifecycleState::resumed, m_store));
    } catch (...) {
        failure = std::current_exception();
    }
    QVERIFY(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const ql::BoxError& e) {
        QCOMPARE(e.message(), u"Cannot read from secure storage, perhaps device is locked."_s);
    } catch (...) {
        QFAIL("not a box error");
    }
    QCOMPARE(ql::keychainTroubleOf(failure), std::optional(ql::KeychainTrouble::Locked));
}

void TstLocalStorage::olderKeyEntryMoves()
{
    const QString older = keyText('\x01');
    // Both entries exist with different keys, and the older entry has to win: its key replaces the
    // one under the new name. The inactive state shows that a move, unlike a new key, does not
    // need the app to be resumed.
    m_store->setEntries({{kOldEntry, older}, {kKeyEntry, keyText('\x02')}});
    QCOMPARE(setUp(*m_storage, AppLifecycleState::inactive, m_store), std::make_pair(QString(), QString()));
    QCOMPARE(m_store->entries().value(kKeyEntry), older);
    QVERIFY(!m_store->entries().contains(kOldEntry));
    QVERIFY(
        m_sink->contains(u"Keys match, migration should be all good; delete from old key since stored in new successfully."_s));
}

void TstLocalStorage::olderKeyEntryMoveFails_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("reads back another key") << 0 << u"Exception"_s << u"keys do not match, do not try to read this"_s;
    // The read after the write throws inside the store, and the move reports this as an empty key.
    QTest::newRow("reads back nothing") << 1 << u"Exception"_s << u"Migration error, a key is empty"_s;
    // A failed write comes out as the store's own exception and is not turned into a BoxError.
    QTest::newRow("write fails") << 2 << u"PlatformException"_s << u"test-failure"_s;
}

void TstLocalStorage::olderKeyEntryMoveFails()
{
    QFETCH(int, fault);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    m_store->setEntries({{kOldEntry, keyText('\x01')}});
    if (fault == 0)
        m_store->overrideRead(kKeyEntry, keyText('\x03'));
    else if (fault == 1)
        m_store->failOn(Op::Read, kKeyEntry);
    else
        m_store->failOn(Op::Write, kKeyEntry);
    QCOMPARE(setUp(*m_storage, AppLifecycleState::resumed, m_store), std::make_pair(kind, text));
    // The old entry may go only after the new one has been read back as equal. Until then it is
    // the one good copy, and losing it would make the boxes unreadable.
    QCOMPARE(m_store->entries().value(kOldEntry), keyText('\x01'));
    QVERIFY(!m_storage->hasCipher());
}

void TstLocalStorage::unreadableKey_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keyMade");
    QTest::newRow("not base64url") << 0 << u"Error decoding non-empty non-new key Invalid base64url text"_s << false;
    QTest::newRow("31 bytes") << 1
                              << u"Error decoding non-empty non-new key The encryption key has to be a 32 byte (256 bit) array."_s
                              << false;
    // The empty text stands for success: one failed read must be followed by another try.
    QTest::newRow("keychain fails once, then reads") << 2 << QString() << false;
    QTest::newRow("keychain fails every time") << 3 << u"After migrate checkCannot read QLX_BOX_ENCRYPT_KEY"_s << false;
    QTest::newRow("other failure") << 4 << u"Cannot read QLX_BOX_ENCRYPT_KEY from secure storage; broken store"_s << false;
    QTest::newRow("new key cannot be written") << 5 << u"could not write new encryption key to secure storage"_s << false;
}

void TstLocalStorage::unreadableKey()
{
    QFETCH(int, fault);
    QFETCH(QString, text);
    // Fault 0 swaps the first four characters for "+/+/", which belong to plain base64 but not to
    // the URL alphabet; the length stays 44. Fault 1 is well-formed text for a key one byte short.
    const QString stored = fault == 0 ? u"+/+/"_s + keyText('\x05').mid(4) : fault == 1 ? keyText('\x05', 31) : keyText('\x05');
    if (fault != 5)
        m_store->setEntries({{kKeyEntry, stored}});
    // The last argument limits how often the call fails: 1 spoils a single read, while leaving it
    // out spoils every read. Fault 5 starts without an entry, so a new key is made and its write
    // is what fails.
    if (fault == 2)
        m_store->failOn(Op::Read, kKeyEntry, nullptr, 1);
    else if (fault == 3)
        m_store->failOn(Op::Read, kKeyEntry);
    else if (fault == 4)
        m_store->failOn(Op::Read, kKeyEntry, std::make_exception_ptr(std::runtime_error("broken store")));
    else if (fault == 5)
        m_store->failOn(Op::Write, kKeyEntry);

    const auto outcome = setUp(*m_storage, AppLifecycleState::resumed, m_store);
    QCOMPARE(outcome.second, text);
    // A cipher exists exactly when no error text is expected, which is the case for fault 2 alone.
    QCOMPARE(m_storage->hasCipher(), text.isEmpty());
    if (fault == 2 || fault == 3)
        QVERIFY(m_sink->contains(
            u"PlatformException(test-failure, injected failure, null, null) cannot read QLX_BOX_ENCRYPT_KEY even though canReadFromSecureStorage"_s));
    // A stored key is never replaced by a new one.
    if (fault != 5)
        QCOMPARE(m_store->entries().value(kKeyEntry), stored);
}

void TstLocalStorage::waitUntilUsablePollsEvery100ms()
{
    // Three probe reads fail. The setup below uses up the first, the wait's first two polls use up
    // the others, and the third poll succeeds, so two sleeps lie between the polls.
    m_store->failOn(Op::Read, u"dummyKey"_s, nullptr, 3);
    QCOMPARE(setUp(*m_storage, AppLifecycleState::resumed, m_store).first, u"BoxError"_s);
    ql::test::FakeClock clock;
    // Sleeps on this clock end by themselves, so the polling takes no real time.
    clock.setAutoAdvance(true);
    ql::test::run(m_storage->waitUntilSecureStorageUsable(&clock));
    using namespace std::chrono_literals;
    QCOMPARE(clock.sleeps(), (std::vector<std::chrono::milliseconds> {100ms, 100ms}));
}

void TstLocalStorage::registerAdapterOnce()
{
    struct Adapter : ql::BoxAdapter {
        int id;
        explicit Adapter(int i) : id(i) {}
        int typeId() const override { return id; }
        ql::BoxValue::Record read(ql::BoxReader&) const override { return nullptr; }
        void write(ql::BoxWriter&, const ql::BoxRecord&) const override {}
    };
    // Two separate adapters share type id 1; the second registration has to return without
    // throwing and leave the id registered.
    m_storage->registerAdapter(std::make_shared<Adapter>(1));
    m_storage->registerAdapter(std::make_shared<Adapter>(1));
    QVERIFY(m_storage->boxStore().isAdapterRegistered(1));
}

#include "tst_local_storage.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TstLocalStorage)
