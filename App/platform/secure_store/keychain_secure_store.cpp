#include "platform/secure_store/keychain_secure_store.h"

#include "platform_plugins/platform_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

QString errorCode(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError: return u"NoError"_s;
    case QKeychain::EntryNotFound: return u"EntryNotFound"_s;
    case QKeychain::CouldNotDeleteEntry: return u"CouldNotDeleteEntry"_s;
    case QKeychain::AccessDeniedByUser: return u"AccessDeniedByUser"_s;
    case QKeychain::AccessDenied: return u"AccessDenied"_s;
    case QKeychain::NoBackendAvailable: return u"NoBackendAvailable"_s;
    case QKeychain::NotImplemented: return u"NotImplemented"_s;
    case QKeychain::OtherError: break;
    }
    return u"OtherError"_s;
}

[[noreturn]] void throwJobError(const QKeychain::Job& job)
{
    throw platform_plugins::PlatformException(errorCode(job.error()), job.errorString());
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

// start() only schedules the job, so the signal cannot be missed.
QCoro::Task<void> run(QKeychain::Job* job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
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

KeychainSecureStore::KeychainSecureStore(QString serviceName)
    : m_service(std::move(serviceName))
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::readEntry(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throwJobError(*job);
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStore::writeEntry(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throwJobError(*job);
}

QCoro::Task<void> KeychainSecureStore::deleteEntry(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throwJobError(*job);
}

QCoro::Task<void> KeychainSecureStore::loadIndex()
{
    const std::optional<QString> text = co_await readEntry(indexKey());
    QStringList keys;
    if (text) {
        const QJsonArray array = QJsonDocument::fromJson(text->toUtf8()).array();
        for (const QJsonValue& value : array) {
            if (value.isString() && value.toString() != indexKey())
                keys.append(value.toString());
        }
    }
    keys.sort();
    keys.removeDuplicates();
    if (!m_index)
        m_index = keys;
}

// Loaded once; concurrent first calls share one load. Later changes keep the list in memory and
// write it back after each change (qtkeychain runs its jobs one at a time, in the order started).
QCoro::Task<void> KeychainSecureStore::ensureIndex()
{
    if (m_index)
        co_return;
    // A named function moved in: GCC 12 destroys a lambda converted in an awaited call twice.
    SingleFlight<void>::Start load = [this]() { return loadIndex(); };
    co_await m_indexLoad.run(std::move(load));
}

QCoro::Task<void> KeychainSecureStore::saveIndex()
{
    QJsonArray array;
    for (const QString& key : *m_index)
        array.append(key);
    co_await writeEntry(indexKey(), QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    co_return co_await readEntry(key);
}

QCoro::Task<void> KeychainSecureStore::write(QString key, std::optional<QString> value)
{
    if (!value) {
        co_await remove(key);
        co_return;
    }
    co_await ensureIndex();
    co_await writeEntry(key, *value);
    if (key != indexKey() && !m_index->contains(key)) {
        m_index->append(key);
        m_index->sort();
        co_await saveIndex();
    }
}

QCoro::Task<void> KeychainSecureStore::remove(QString key)
{
    co_await ensureIndex();
    co_await deleteEntry(key);
    if (m_index->removeAll(key) > 0)
        co_await saveIndex();
}

QCoro::Task<QMap<QString, QString>> KeychainSecureStore::readAll()
{
    co_await ensureIndex();
    QMap<QString, QString> entries;
    const QStringList keys = *m_index;
    for (const QString& key : keys) {
        const std::optional<QString> value = co_await readEntry(key);
        if (value)
            entries.insert(key, *value);
    }
    co_return entries;
}

QCoro::Task<void> KeychainSecureStore::deleteAll()
{
    co_await ensureIndex();
    const QStringList keys = *m_index;
    for (const QString& key : keys) {
        co_await deleteEntry(key);
        m_index->removeAll(key);
    }
    co_await deleteEntry(indexKey());
}

} // namespace ql
