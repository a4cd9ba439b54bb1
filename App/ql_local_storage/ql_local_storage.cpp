/*
 * Gets the box key from the platform's secure store, builds the cipher from it and opens boxes
 * with that cipher. setupEncryption() first proves the store usable by a write and a read, then
 * moves a key left under the legacy entry, then reads the current entry; only when that is empty
 * and the app is resumed does it make a new key. The cipher is what openBox() waits for, so init()
 * and a completed setupEncryption() must come before the first box is opened.
 */
#include "ql_local_storage/ql_local_storage.h"

#include "kernel/clock.h"
#include "kernel/errors.h"
#include "platform/secure_store/secure_store.h"
#include "platform_plugins/platform_exception.h"
#include "ql_local_storage/box_error.h"
#include "ql_logging/log.h"

#include <QStandardPaths>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace ql {

namespace {

const QString kTag = u"QLLocalStorage"_s;

QString failureText(const std::exception_ptr& failure)
{
    return QString::fromStdString(describe(failure));
}

// With code "X" and neither message nor details the text is "PlatformException(X, null, null,
// null)".
QString platformExceptionText(const platform_plugins::PlatformException& e)
{
    const QString details = e.details().isValid() ? e.details().toString() : u"null"_s;
    return u"PlatformException("_s + e.code() + u", "_s + e.message().value_or(u"null"_s) + u", "_s + details + u", null)"_s;
}

QByteArray decodeKey(const QString& text)
{
    // Without the abort option Qt skips illegal characters, and a damaged text would decode to a
    // different key instead of failing.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || text.size() != text.toLatin1().size())
        throw FormatException("Invalid base64url text");
    return decoded.decoded;
}

} // namespace

QLLocalStorage& QLLocalStorage::instance()
{
    // Built on the first call; the language guarantees a single construction even when threads
    // race here.
    static QLLocalStorage storage;
    return storage;
}

void QLLocalStorage::init(QString folder)
{
    // The application-support folder is this app's own, as the sandboxed documents folder is elsewhere.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    m_boxStore.setFolder(std::move(folder));
}

QCoro::Task<bool> QLLocalStorage::isSecureStorageUsable()
{
    return isSecureStorageUsable(nullptr);
}

// Writes a known value, reads it back and compares. `failureOut` is set only when the store threw;
// a read that returns something else gives false and leaves it untouched, which is how
// setupEncryption() tells the two cases apart.
QCoro::Task<bool> QLLocalStorage::isSecureStorageUsable(std::exception_ptr* failureOut)
{
    if (!m_secureStore)
        throw StateError("No secure store: run setupEncryption() first");
    const QString entry = probeEntry();
    const QString expected = probeValue();
    Log::d(kTag, u"isSecureStorageUsable: write "_s + entry);
    std::exception_ptr failure;
    try {
        co_await m_secureStore->write(entry, expected);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(kTag, u"PE:ISSU:Could not write to _secureStorage"_s, failure);
        if (failureOut)
            *failureOut = failure;
        co_return false;
    }
    std::optional<QString> value;
    try {
        value = co_await m_secureStore->read(entry);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(kTag, u"PE:ISSU:Could not read from _secureStorage"_s, failure);
        if (failureOut)
            *failureOut = failure;
        co_return false;
    }
    // A missing entry reads as no value, which is unequal to the expected text, so the store
    // counts as unusable.
    const bool usable = value == expected;
    Log::d(kTag, u"usable = "_s + (usable ? u"true"_s : u"false"_s) + u", read "_s + value.value_or(u"null"_s) + u" from "_s
                     + entry + u", expected "_s + expected);
    co_return usable;
}

// Probes at once and then after each pause of 100 ms, without a limit: a store that becomes usable
// after 250 ms is noticed at about the fourth probe. Store failures only prolong the wait, but the
// StateError for a missing store ends it. `clock` must not be null.
QCoro::Task<void> QLLocalStorage::waitUntilSecureStorageUsable(Clock* clock)
{
    for (;;) {
        const bool usable = co_await isSecureStorageUsable();
        if (usable)
            co_return;
        co_await clock->sleep(100ms);
    }
}

// Copies the legacy key to the current entry, reads it back and deletes the old entry only when
// both texts match. Until that last step the old entry stays, so a run that is interrupted or
// fails can be repeated from the start. A legacy key overwrites whatever the current entry holds.
QCoro::Task<void> QLLocalStorage::migrateLegacyKey()
{
    const QString oldEntry = legacyBoxKeyEntry();
    const QString newEntry = boxKeyEntry();
    QString genericKey;
    try {
        genericKey = (co_await m_secureStore->read(oldEntry)).value_or(QString());
    } catch (...) {
        // An unreadable legacy entry is treated like an absent one: the migration ends without
        // changing anything.
        Log::e(kTag, u"migrate issue, exception reading generic key;leave empty"_s, std::current_exception());
    }
    if (genericKey.isEmpty()) {
        Log::d(kTag, u"No "_s + oldEntry + u" stored: nothing to migrate"_s);
        co_return;
    }
    Log::registerSecret(genericKey);
    Log::w(kTag, u"Migrating the box key from "_s + oldEntry + u" to "_s + newEntry);
    std::exception_ptr failure;
    try {
        co_await m_secureStore->write(newEntry, genericKey);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(kTag, u"key migration error writing old key to new keyvalue pair "_s, failure);
        std::rethrow_exception(failure);
    }
    QString appSpecificKey;
    try {
        // A failed read leaves this text empty, and the length check below then stops the
        // migration with the old entry still in place.
        appSpecificKey = (co_await m_secureStore->read(newEntry)).value_or(QString());
    } catch (...) {
        Log::e(kTag, u"Error reading QLX_BOX_ENCRYPT_KEY from _secureStorage "_s, std::current_exception());
    }
    if (genericKey.isEmpty() || appSpecificKey.isEmpty()) {
        Log::e(kTag, u"genericEncryptionKey.length = "_s + QString::number(genericKey.size())
                         + u"; appSpecificKeyFromStorage.length = "_s + QString::number(appSpecificKey.size()));
        throw Exception("Migration error, a key is empty");
    }
    if (genericKey != appSpecificKey)
        throw Exception("keys do not match, do not try to read this");
    Log::i(kTag, u"Keys match, migration should be all good; delete from old key since stored in new successfully."_s);
    // Last on purpose: from here on the current entry holds the only copy.
    co_await m_secureStore->remove(oldEntry);
}

// The cipher is built completely before it replaces the member, so a text that cannot be decoded
// throws and leaves `m_cipher` as it was.
void QLLocalStorage::installKey(const QString& keyText)
{
    Log::registerSecret(keyText);
    QByteArray key = decodeKey(keyText);
    auto cipher = std::make_shared<const BoxCipher>(key);
    key.fill(0);
    m_cipher = std::move(cipher);
}

QCoro::Task<void> QLLocalStorage::setupEncryption(std::optional<AppLifecycleState> state,
                                                  std::shared_ptr<SecureStore> secureStore)
{
    const QString entry = boxKeyEntry();
    m_secureStore = std::move(secureStore);
    // Dropped before the first await, so openBox() refuses while the setup runs and after it
    // fails.
    m_cipher.reset();
    Log::i(kTag, u"No box cipher set yet: boxes cannot be opened until there is one"_s);

    std::exception_ptr probeFailure;
    const bool usable = co_await isSecureStorageUsable(&probeFailure);
    if (!usable) {
        Log::w(kTag, u"Warning: cannot write then read from secure storage, perhaps device is locked"_s);
        const BoxError error(u"Cannot read from secure storage, perhaps device is locked."_s);
        // No exception here means the store answered, but with a value other than the one written.
        if (!probeFailure)
            throw error;
        // The keychain's own failure goes along, so that the start-up can name the cause.
        try {
            // throw_with_nested() attaches the exception being handled, so the saved failure has
            // to be thrown and caught again first.
            std::rethrow_exception(probeFailure);
        } catch (...) {
            std::throw_with_nested(error);
        }
    }

    // Must precede the read of the current entry, which it may fill. Its exceptions end the setup,
    // so no new key is made after a failed migration.
    co_await migrateLegacyKey();

    Log::i(kTag, u"can read from secure storage so look for QLX_BOX_ENCRYPT_KEY "_s);
    QString keyText;
    std::exception_ptr failure;
    try {
        keyText = (co_await m_secureStore->read(entry)).value_or(QString());
    } catch (const platform_plugins::PlatformException& e) {
        // Not final: the key text stays empty, which leads to the second read below. Other
        // exceptions end the setup at once.
        Log::e(kTag, platformExceptionText(e) + u" cannot read QLX_BOX_ENCRYPT_KEY even though canReadFromSecureStorage"_s);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::e(kTag, u"cannot read QLX_BOX_ENCRYPT_KEY even though canReadFromSecureStorage"_s, failure);
        throw BoxError(u"Cannot read QLX_BOX_ENCRYPT_KEY from secure storage; "_s + failureText(failure));
    }
    Log::d(kTag, u"enc key QLX_BOX_ENCRYPT_KEY length  read from secure storage = "_s + QString::number(keyText.size()));

    if (keyText.isEmpty()) {
        try {
            // On this second try every exception ends the setup, so a new key is considered only
            // after a read that succeeded and came back empty.
            keyText = (co_await m_secureStore->read(entry)).value_or(QString());
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            Log::e(kTag, u"PPE: After migrate checkCannot read QLX_BOX_ENCRYPT_KEY"_s, failure);
            throw BoxError(u"After migrate checkCannot read QLX_BOX_ENCRYPT_KEY"_s);
        }
        Log::d(kTag, u"read migrated key: length: "_s + QString::number(keyText.size()));
    }

    if (!keyText.isEmpty()) {
        try {
            // A stored key that cannot be used is reported, not replaced: a new key could not
            // decrypt boxes written with the old one.
            installKey(keyText);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            Log::e(kTag, u"Unlikely error decoding non-empty QLX_BOX_ENCRYPT_KEY "_s, failure);
            throw BoxError(u"Error decoding non-empty non-new key "_s + failureText(failure));
        }
        Log::d(kTag, u"Box key read from secure storage"_s);
        co_return;
    }

    // A caller that gives no state is taken to be resumed.
    const AppLifecycleState effective = state.value_or(AppLifecycleState::resumed);
    if (effective != AppLifecycleState::resumed) {
        Log::e(kTag, u"app not resumed, do NOT even try to create a key"_s);
        throw BoxError(u"app is NOT resumed is "_s + lifecycleStateText(effective) + u" -do not consider making new db key"_s);
    }

    try {
        QByteArray key = BoxStore::generateSecureKey();
        Log::i(kTag, u"fortunaRandomKeyIntList with length: "_s + QString::number(key.size()));
        // 32 random bytes become 44 characters, padding included.
        const QString text = QString::fromLatin1(key.toBase64(QByteArray::Base64UrlEncoding));
        key.fill(0);
        Log::registerSecret(text);
        // Stored before it is installed: if the write fails there is no cipher, so no box can be
        // written with a key that would be lost when the process ends.
        co_await m_secureStore->write(entry, text);
        installKey(text);
        Log::d(kTag, u"New box key made and stored"_s);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The cause goes to the log only; the error thrown below carries a fixed text.
        Log::e(kTag, u"could not generate/write/decode NEW QLX_BOX_ENCRYPT_KEY to secure storage"_s, failure);
        throw BoxError(u"could not write new encryption key to secure storage"_s);
    }
}

std::shared_ptr<Box> QLLocalStorage::openBox(const QString& name)
{
    if (!m_cipher)
        throw BoxError(u"Please run setupEncryption() without device locked before trying to open "_s + name);
    // A box that is already open comes back as it is, with the cipher it was opened with, even if
    // setup has installed another since.
    return m_boxStore.open(name, m_cipher);
}

void QLLocalStorage::registerAdapter(std::shared_ptr<const BoxAdapter> adapter)
{
    // Once type id 1 is registered the call does nothing, so repeating the registration of that
    // type does not end in the BoxError for a taken id.
    if (!m_boxStore.isAdapterRegistered(1))
        m_boxStore.registerAdapter(std::move(adapter));
}

} // namespace ql
