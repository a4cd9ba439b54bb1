#pragma once

#include "kernel/async/single_flight.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/database/ql_document_database.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql {
class SecureStore;
}

namespace ql::rest {

/// Opens the library's encrypted document databases. Every database is encrypted with one shared
/// password kept in the secure store ("ql_shared_db_password_key"), made on first use. A file that
/// cannot be opened is moved aside to "<file>.unreadable" ("-1", "-2", … when taken) and the database
/// starts empty, so that the data it held is not destroyed. A disk that is full is no reason to set a
/// file aside: that failure reaches the caller and the file stays as it is.
class QlDatabaseIoImp {
public:
    static QString passwordKey() { return QStringLiteral("ql_shared_db_password_key"); }
    static QString logTag() { return QStringLiteral("QlDatabaseIoImp"); }

    explicit QlDatabaseIoImp(std::shared_ptr<SecureStore> secureStore);

    /// Opens (or creates) the database at `path`. Failures of the secure store, and of a second
    /// opening after the file was moved aside, reach the caller.
    QCoro::Task<std::shared_ptr<QlDocumentDatabase>> openDatabase(QString path);

    /// The "encrypt" codec of a password.
    static DatabaseCodec getEncryptDatabaseCodec(const QString& password);
    /// 20 secure random bytes as 40 lower-case hexadecimal characters.
    static QString generateNewDatabasePassword();
    /// Where an unreadable file at `path` is moved: the first free "<path>.unreadable[-n]".
    static QString asidePath(const QString& path);
    /// An unreadable file at `path` was moved aside by an opening of this run.
    bool movedAside(const QString& path) const { return m_movedAside.contains(path); }

private:
    QCoro::Task<QString> password();
    QCoro::Task<QString> loadPassword();

    std::shared_ptr<SecureStore> m_secureStore;
    SingleFlight<QString> m_passwordLoad; // two databases opened at once must not make two passwords
    QString m_password;
    QStringList m_movedAside;
};

/// The process-wide opener, over the system keychain.
extern const Provider<std::shared_ptr<QlDatabaseIoImp>> databaseProvider;

} // namespace ql::rest
