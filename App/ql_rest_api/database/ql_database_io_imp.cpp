/*
 * Opens the encrypted document database with a password that is kept in the secure store and
 * created on first use. openDatabase() gets the password, builds the codec and opens the file; on
 * a failure other than Error or StorageFull, the file is renamed aside and a new one opened in its
 * place. The password stays cached in m_password after the first load.
 */
#include "ql_rest_api/database/ql_database_io_imp.h"

#include "kernel/private_files.h"
#include "kernel/providers/provider_container.h"
#include "kernel/random_source.h"
#include "platform/secure_store/keychain_secure_store.h"
#include "ql_logging/log.h"
#include "ql_rest_api/ql_log.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace ql::rest {

const Provider<std::shared_ptr<QlDatabaseIoImp>> databaseProvider("databaseProvider", [](Ref& ref) {
    return std::make_shared<QlDatabaseIoImp>(ref.read(secureStorageProvider));
});

QlDatabaseIoImp::QlDatabaseIoImp(std::shared_ptr<SecureStore> secureStore) : m_secureStore(std::move(secureStore)) {}

QCoro::Task<std::shared_ptr<QlDocumentDatabase>> QlDatabaseIoImp::openDatabase(QString path)
{
    const QString key = co_await password();
    const DatabaseCodec codec = getEncryptDatabaseCodec(key);
    std::exception_ptr failure;
    try {
        co_return QlDocumentDatabase::open(path, codec);
    } catch (const Error&) {
        // Passed on as it is, so that an Error neither moves the file nor makes a new one.
        throw;
    } catch (const StorageFull&) {
        // Nothing is wrong with what the file holds: it stays, and no empty one is made in its place.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    Log::e(logTag(), u"Failed to open database. Will recreate it."_s, failure);
    if (QFile::exists(path)) {
        const QString aside = asidePath(path);
        // QFile::rename() does not overwrite an existing target. When it fails this throws, since
        // opening again would meet the same unreadable file.
        if (!QFile::rename(path, aside))
            throw Exception("Cannot move aside " + path.toStdString());
        Log::w(logTag(), u"Moved the unreadable database to "_s + aside);
        m_movedAside.append(path);
    }
    co_return QlDocumentDatabase::open(path, codec);
}

QCoro::Task<QString> QlDatabaseIoImp::password()
{
    // Empty means not loaded yet. Overlapping first calls go through the one m_passwordLoad, since
    // separate loads could each generate a password and the last one stored would win.
    if (m_password.isEmpty()) {
        SingleFlight<QString>::Start start = [this] { return loadPassword(); };
        m_password = co_await m_passwordLoad.run(std::move(start));
    }
    co_return QString(m_password); // a copy: GCC 12 moves from a member named in co_return
}

QCoro::Task<QString> QlDatabaseIoImp::loadPassword()
{
    std::optional<QString> stored = co_await m_secureStore->read(passwordKey());
    if (!stored || stored->isEmpty()) {
        stored = generateNewDatabasePassword();
        // Stored before it is returned: if the write throws, no database gets encrypted with a
        // password that was not kept.
        co_await m_secureStore->write(passwordKey(), *stored);
    }
    ql::Log::registerSecret(*stored);
    co_return *stored;
}

DatabaseCodec QlDatabaseIoImp::getEncryptDatabaseCodec(const QString& password)
{
    return DatabaseCodec {EncryptCodec::signature(), std::make_shared<const EncryptCodec>(password)};
}

QString QlDatabaseIoImp::generateNewDatabasePassword()
{
    // 20 random bytes become 40 hex characters.
    return QString::fromLatin1(secureRandomBytes(20).toHex());
}

QString QlDatabaseIoImp::asidePath(const QString& path)
{
    return unreadableAsidePath(path);
}

} // namespace ql::rest
