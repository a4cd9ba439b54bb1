#include "platform/secure_store/keychain_secure_store.h"

#include "kernel/providers/provider_container.h"
#include "platform/secure_store/keychain_index.h"
#include "platform/secure_store/keychain_trouble.h"

#include <QElapsedTimer>
#include <QMetaEnum>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <coroutine>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

QString errorCode(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return u"NoError"_s;
    case QKeychain::EntryNotFound:
        return u"EntryNotFound"_s;
    case QKeychain::CouldNotDeleteEntry:
        return u"CouldNotDeleteEntry"_s;
    case QKeychain::AccessDeniedByUser:
        return u"AccessDeniedByUser"_s;
    case QKeychain::AccessDenied:
        return u"AccessDenied"_s;
    case QKeychain::NoBackendAvailable:
        return u"NoBackendAvailable"_s;
    case QKeychain::NotImplemented:
        return u"NotImplemented"_s;
    case QKeychain::OtherError:
        break;
    }
    return u"OtherError"_s;
}

// A failed job: the cause is looked for on the session bus, then thrown with the keychain's own text.
QCoro::Task<void> throwJobError(QKeychain::Error error, QString text, std::chrono::milliseconds took)
{
    // A named argument: GCC 12 may destroy a temporary built inside a co_await expression twice.
    KeychainFailure failure {int(error), text, took};
    const KeychainTrouble trouble = co_await diagnoseKeychain(std::move(failure));
    throw KeychainUnavailable(trouble, errorCode(error), text);
}

// Jobs are owned here, not auto-deleted, so their results can be read after the finished signal.
template<typename JobType>
std::unique_ptr<JobType> makeJob(const QString& service, const QString& key)
{
    auto job = std::make_unique<JobType>(service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Named locals, not temporaries, go into the awaited call (GCC 12).
QCoro::Task<void> failed(const QKeychain::Job& job, std::chrono::milliseconds took)
{
    const QKeychain::Error error = job.error();
    QString text = job.errorString();
    co_await throwJobError(error, std::move(text), took);
}

// start() only schedules the job, so the signal cannot be missed. Gives how long the job took.
QCoro::Task<std::chrono::milliseconds> run(QKeychain::Job* job)
{
    QElapsedTimer timer;
    timer.start();
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return std::chrono::milliseconds(timer.elapsed());
}

// One lock per service name for the whole process: the list of keys is read, changed and written back
// by one store object at a time. Waiters are resumed in the order they came. The list as last read or
// written is kept here, so that a write reads it from the keychain once per process, not every time;
// any failure, and a write of the list entry itself, forgets it.
struct SecureStoreIndexLock {
    bool held = false;
    std::deque<std::coroutine_handle<>> waiters;
    std::optional<QStringList> keys;

    void release()
    {
        if (waiters.empty()) {
            held = false;
            return;
        }
        const std::coroutine_handle<> next = waiters.front();
        waiters.pop_front();
        next.resume(); // the lock passes on held
    }
};

// A plain pointer (the caller keeps the lock alive): GCC 12 may destroy a co_await operand twice.
struct SecureStoreIndexTurn {
    SecureStoreIndexLock* lock;

    bool await_ready() const noexcept
    {
        if (lock->held)
            return false;
        lock->held = true;
        return true;
    }
    void await_suspend(std::coroutine_handle<> waiter) { lock->waiters.push_back(waiter); }
    void await_resume() const noexcept {}
};

std::shared_ptr<SecureStoreIndexLock> indexLockFor(const QString& service)
{
    static std::map<QString, std::shared_ptr<SecureStoreIndexLock>> locks;
    std::shared_ptr<SecureStoreIndexLock>& lock = locks[service];
    if (!lock)
        lock = std::make_shared<SecureStoreIndexLock>();
    return lock;
}

} // namespace

QString KeychainSecureStore::defaultServiceName()
{
    return u"Quillorane"_s;
}

QString KeychainSecureStore::indexKey()
{
    return u"ql_secure_store_index"_s;
}

KeychainSecureStore::KeychainSecureStore(QString serviceName) : m_service(std::move(serviceName)) {}

// The store's coroutines take the service name by value and never use the store object after they
// start: a caller may drop the store while a keychain job is still running, and the job then ends on
// its own.
namespace {

QCoro::Task<std::optional<QString>> readEntry(QString service, QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(service, key);
    const std::chrono::milliseconds took = co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        co_await failed(*job, took);
    co_return job->textData();
}

QCoro::Task<void> writeEntry(QString service, QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(service, key);
    job->setTextData(value);
    const std::chrono::milliseconds took = co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        co_await failed(*job, took);
}

QCoro::Task<void> deleteEntry(QString service, QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(service, key);
    const std::chrono::milliseconds took = co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_await failed(*job, took);
}

// `holder`: called by the change that holds the service's lock, the only one that may keep what it read.
QCoro::Task<QStringList> loadIndex(QString service, bool holder)
{
    const std::shared_ptr<SecureStoreIndexLock> lock = indexLockFor(service);
    if (lock->keys) {
        const QStringList kept = *lock->keys;
        co_return kept;
    }
    QString index = KeychainSecureStore::indexKey();
    const std::optional<QString> text = co_await readEntry(service, std::move(index));
    QStringList keys = text ? readKeychainIndex(*text, KeychainSecureStore::indexKey()) : QStringList();
    if (holder)
        lock->keys = keys;
    co_return keys;
}

QCoro::Task<void> saveIndex(QString service, QStringList keys)
{
    const std::shared_ptr<SecureStoreIndexLock> lock = indexLockFor(service);
    lock->keys.reset();
    const QString text = writeKeychainIndex(keys);
    QString index = KeychainSecureStore::indexKey();
    co_await writeEntry(service, std::move(index), text);
    lock->keys = std::move(keys);
}

// The key goes into the list before its entry is written: a list naming a missing entry is harmless,
// an entry the list does not name would never be found again.
QCoro::Task<void> writeLocked(QString service, QString key, QString value)
{
    if (key == KeychainSecureStore::indexKey())
        indexLockFor(service)->keys.reset();
    else {
        QStringList keys = co_await loadIndex(service, true);
        if (!keys.contains(key)) {
            keys.append(key);
            keys.sort();
            co_await saveIndex(service, keys);
        }
    }
    co_await writeEntry(service, key, value);
}

QCoro::Task<void> removeLocked(QString service, QString key)
{
    co_await deleteEntry(service, key);
    QStringList keys = co_await loadIndex(service, true);
    if (keys.removeAll(key) > 0)
        co_await saveIndex(service, keys);
}

QCoro::Task<void> deleteAllLocked(QString service)
{
    const QStringList keys = co_await loadIndex(service, true);
    for (const QString& key : keys)
        co_await deleteEntry(service, key);
    QString index = KeychainSecureStore::indexKey();
    co_await deleteEntry(service, std::move(index));
    indexLockFor(service)->keys = QStringList();
}

// Runs one change of the service's entries under the service's lock.
QCoro::Task<void> underIndexLock(QString service, std::function<QCoro::Task<void>()> change)
{
    const std::shared_ptr<SecureStoreIndexLock> lock = indexLockFor(service);
    co_await SecureStoreIndexTurn {lock.get()};
    std::exception_ptr failure;
    try {
        co_await change();
    } catch (...) {
        failure = std::current_exception();
        lock->keys.reset();
    }
    lock->release();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> removeEntry(QString service, QString key)
{
    std::function<QCoro::Task<void>()> change = [service, key] { return removeLocked(service, key); };
    co_await underIndexLock(service, std::move(change));
}

QCoro::Task<QMap<QString, QString>> readAllEntries(QString service)
{
    const QStringList keys = co_await loadIndex(service, false);
    QMap<QString, QString> entries;
    for (const QString& key : keys) {
        const std::optional<QString> value = co_await readEntry(service, key);
        if (value)
            entries.insert(key, *value);
    }
    co_return entries;
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    return readEntry(m_service, std::move(key));
}

QCoro::Task<void> KeychainSecureStore::write(QString key, std::optional<QString> value)
{
    if (!value)
        return removeEntry(m_service, std::move(key));
    QString service = m_service;
    QString text = *value;
    std::function<QCoro::Task<void>()> change = [service, key, text] { return writeLocked(service, key, text); };
    return underIndexLock(std::move(service), std::move(change));
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    return removeEntry(m_service, std::move(key));
}

QCoro::Task<QMap<QString, QString>> KeychainSecureStore::readAll()
{
    return readAllEntries(m_service);
}

QCoro::Task<void> KeychainSecureStore::deleteAll()
{
    const QString service = m_service;
    std::function<QCoro::Task<void>()> change = [service] { return deleteAllLocked(service); };
    return underIndexLock(service, std::move(change));
}

const Provider<std::shared_ptr<SecureStore>> secureStorageProvider("secureStorageProvider",
                                                                   [](Ref&) -> std::shared_ptr<SecureStore> {
                                                                       return std::make_shared<KeychainSecureStore>();
                                                                   });

} // namespace ql
