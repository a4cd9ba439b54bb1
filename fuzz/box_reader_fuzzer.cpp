// Feeds arbitrary files to the box reader: opening either gives a box (the file cut back to its last
// whole frame, or kept aside when nothing in it was readable) or fails with one of the reader's own
// errors. Anything else, a crash or allocations past the address-space limit, is a finding.
//
// The first byte picks the mode: bit 0 encrypted box, bit 1 checksums repaired (so that the value
// decoders are reached), bit 2 the stored-accounts record type registered.

#include "fuzz_support.h"

#include "kernel/errors.h"
#include "ql_local_storage/account_box_model.h"
#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_error.h"
#include "ql_local_storage/box_store.h"
#include "ql_logging/log_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using ql::fuzz::finding;

using namespace Qt::StringLiterals;

const QString& folder()
{
    static const QString path = [] {
        QString p = QDir::tempPath() + u"/ql_box_fuzz_"_s + QString::number(QCoreApplication::applicationPid());
        QDir().mkpath(p);
        return p;
    }();
    return path;
}

std::shared_ptr<const ql::BoxCipher> cipher()
{
    static const auto instance = [] {
        QByteArray key(32, Qt::Uninitialized);
        for (int i = 0; i < 32; ++i)
            key[i] = char(i);
        return std::make_shared<const ql::BoxCipher>(key, [] { return QByteArray(16, '\x5a'); });
    }();
    return instance;
}

// Gives every frame whose length fits a matching checksum.
void repairChecksums(QByteArray& file, quint32 start)
{
    qsizetype offset = 0;
    while (file.size() - offset >= 8) {
        const qsizetype length = qFromLittleEndian<quint32>(file.constData() + offset);
        if (length < 8 || length > file.size() - offset)
            break;
        const auto crc = quint32(crc32(start, reinterpret_cast<const Bytef*>(file.constData() + offset), uInt(length - 4)));
        qToLittleEndian(crc, file.data() + offset + length - 4);
        offset += length;
    }
}

bool isReaderError(const QString& message)
{
    static const QRegularExpression unknownType(
        u"^Cannot read, unknown typeId: \\d+\\. Did you forget to register an adapter\\?$"_s);
    return message == u"Not enough bytes available."_s || message == u"Invalid or corrupted pad block"_s
           || message == u"Cannot read, values nested too deeply."_s || unknownType.match(message).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ql::fuzz::installAddressSpaceLimit();
    // Production: no log copies to the preferences file; console lines ("Recovering corrupted box.") dropped.
    ql::setCurrentEnvironment(u"Environment.prod"_s);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const bool encrypted = mode & 1;
    QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (mode & 2)
        repairChecksums(file, encrypted ? cipher()->keyCrc() : 0);

    const QString path = folder() + u"/fuzz.boxdb"_s;
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size())
            finding("cannot write the input file");
    }

    ql::BoxStore store;
    store.setFolder(folder());
    if (mode & 4)
        store.registerAdapter(std::make_shared<ql::AccountBoxModelAdapter>());
    try {
        auto box = store.open(u"fuzz"_s, encrypted ? cipher() : nullptr);
        const qint64 kept = QFileInfo(path).size();
        if (kept > file.size())
            finding("opening made the file longer");
        if (box->length() > 0 && kept == 0)
            finding("values read from a file that was emptied");
        (void)box->values();
        box->put(u"after"_s, true);
        box->close();
        if (!store.open(u"fuzz"_s, encrypted ? cipher() : nullptr)->get(u"after"_s).is<bool>())
            finding("a value written after the recovery did not read back");
    } catch (const ql::BoxError& e) {
        if (!isReaderError(e.message()))
            finding(qPrintable(u"unexpected box error: "_s + e.message()));
    } catch (const ql::TypeError&) {
        if (!(mode & 4))
            finding("a type error without a record type");
    }
    store.closeAll();
    for (const QString& name : {u"/fuzz.boxdb"_s, u"/fuzz.boxdb.unreadable"_s})
        QFile::remove(folder() + name);
    return 0;
}
