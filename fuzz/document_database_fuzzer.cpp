// Feeds arbitrary lines to the document database after a good meta line. Opening either gives the
// database (unreadable lines left out) or fails with ql::Exception; an opened database lists, copies
// and writes back its records and keeps a record written after it was opened. Anything else, or a
// crash, is a finding.
//
// The first byte picks the mode: bit 0 encrypts every line with the database's own codec (so that the
// JSON inside is reached), bit 1 ends the lines with a carriage return as well.

#include "fuzz_support.h"

#include "kernel/errors.h"
#include "kernel/json/json.h"
#include "ql_logging/log_environment.h"
#include "ql_rest_api/database/encrypt_codec.h"
#include "ql_rest_api/database/ql_database_io_imp.h"
#include "ql_rest_api/database/ql_document_database.h"
#include "ql_rest_api/database/salsa20.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using ql::fuzz::finding;

using namespace Qt::StringLiterals;
using ql::json::Json;
using namespace ql::rest;

const QString kPassword = u"0123456789abcdef0123456789abcdef01234567"_s;

const QString& path()
{
    static const QString file = [] {
        const QString folder = QDir::tempPath() + u"/ql_db_fuzz_"_s + QString::number(QCoreApplication::applicationPid());
        QDir().mkpath(folder);
        return folder + u"/fuzz.db"_s;
    }();
    return file;
}

QByteArray metaLine()
{
    // A database written by the store itself: its first line is the meta line of this codec.
    QFile::remove(path());
    QlDocumentDatabase::open(path(), QlDatabaseIoImp::getEncryptDatabaseCodec(kPassword));
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        finding("cannot read the meta line");
    return file.readLine();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ql::fuzz::installAddressSpaceLimit();
    // Production: no log copies to the preferences file.
    ql::setCurrentEnvironment(u"Environment.prod"_s);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const QByteArray meta = metaLine();
    static const Salsa20 cipher(EncryptCodec::keyOf(kPassword));
    const std::uint8_t mode = data[0];
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QByteArray file = meta;
    for (const QByteArray& line : input.split('\n')) {
        if (mode & 1) {
            const QByteArray nonce = "nonce-8b";
            file += nonce.toBase64() + cipher.apply(line, nonce).toBase64();
        } else {
            file += line;
        }
        file += (mode & 2) ? "\r\n" : "\n";
    }
    {
        QFile out(path());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size())
            finding("cannot write the input file");
    }

    const DatabaseCodec codec = QlDatabaseIoImp::getEncryptDatabaseCodec(kPassword);
    try {
        auto database = QlDocumentDatabase::open(path(), codec);
        for (const QString& store : {QString(), u"ql_accounts"_s, u"s"_s}) {
            for (const auto& [key, value] : database->records(store)) {
                const Json copy = value;
                (void)ql::json::dump(copy);
            }
        }
        database->put(u"s"_s, u"after"_s, Json("x"));
        if (!QlDocumentDatabase::open(path(), codec)->contains(u"s"_s, u"after"_s))
            finding("a record written after the opening did not read back");
    } catch (const ql::Exception&) {
    }
    return 0;
}
