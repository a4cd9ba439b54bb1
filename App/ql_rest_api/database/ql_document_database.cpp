/*
 * Keeps JSON records in memory, grouped by store and key, and mirrors them in a log file to which
 * each change adds one encoded line. Opening replays the log from top to bottom, so the last
 * readable line for a key decides its state. A change goes to the file first and reaches the maps
 * only when that worked, while reads are answered from the maps alone. Counts of total and
 * superseded lines, and a flag for unreadable ones, decide when the log is rewritten with its live
 * records only.
 */
#include "ql_rest_api/database/ql_document_database.h"

#include "kernel/private_files.h"
#include "ql_rest_api/ql_log.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace ql::rest {
namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

[[noreturn]] void throwIo(const char* what, const QString& path, const QFile& file)
{
    throw Exception(std::string(what) + ' ' + path.toStdString() + ": " + file.errorString().toStdString());
}

bool isMeta(const json::Json& value)
{
    return value.is_object() && value.contains("version");
}

} // namespace

QlDocumentDatabase::QlDocumentDatabase(QString path, DatabaseCodec codec, int version)
    : m_path(std::move(path)), m_codec(std::move(codec)), m_version(version)
{
}

// The constructor is private, so std::make_shared cannot reach it and the object is made with new.
// Loading must come before the compaction check, which judges by the counters and the flag that
// loading fills.
std::shared_ptr<QlDocumentDatabase> QlDocumentDatabase::open(const QString& path, DatabaseCodec codec, int version)
{
    if (!codec.codec)
        throw ArgumentError("A document database needs a codec", "codec");
    std::shared_ptr<QlDocumentDatabase> database(new QlDocumentDatabase(path, std::move(codec), version));
    database->load();
    database->compactIfNeeded();
    return database;
}

// A missing file gets its meta line and is ready at once; an existing one is read whole and
// replayed line by line. An exception on the way leaves open() without a database to return.
void QlDocumentDatabase::load()
{
    const QFileInfo info(m_path);
    const QString folder = info.absolutePath();
    if (!makePrivateFolder(folder))
        throw Exception("Cannot create the folder " + folder.toStdString());
    QFile file(m_path);
    // An empty file is not a new database: a crash or a full disk emptied one that held records.
    if (file.exists() && info.size() == 0)
        throw DatabaseException("Empty database file");
    if (!file.exists()) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throwIo("Cannot create", m_path, file);
        file.setPermissions(kOwnerOnly);
        try {
            writeFully(file, metaLine() + '\n');
        } catch (...) {
            // No file without its meta line: the next opening would take an empty one for lost records.
            file.close();
            QFile::remove(m_path);
            throw;
        }
        m_lines = 1;
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throwIo("Cannot read", m_path, file);
    file.setPermissions(kOwnerOnly);
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throwIo("Cannot read", m_path, file);

    bool first = true;
    // The line and the rest are views into content, so nothing is copied and content must outlive
    // the loop. A last line without a newline is still read, and blank lines are neither read nor
    // counted: "a\r\n\nb" gives "a" and "b".
    for (QByteArrayView rest(content); !rest.isEmpty();) {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        readLine(line, first);
        first = false;
    }
    // Still true when the file holds nothing but blank lines, since none of them reached
    // readLine().
    if (first)
        throw DatabaseException("Invalid database format");
    if (m_skippedLines > 0) {
        Log::w(u"QlDocumentDatabase"_s,
               u"Skipped %1 unreadable line(s) of %2; the file is compacted without them"_s.arg(m_skippedLines)
                   .arg(QFileInfo(m_path).fileName()));
    }
}

// The line is counted whatever it turns out to be, as the count stands for lines in the file. A
// first line that is no meta entry ends the opening, while a bad record line further down is only
// skipped. A meta entry further down is checked as strictly as the first and can still end the
// opening.
void QlDocumentDatabase::readLine(QByteArrayView line, bool first)
{
    ++m_lines;
    const std::optional<json::Json> plain = json::tryParse(line);
    if (plain && isMeta(*plain)) {
        checkMeta(*plain);
        return;
    }
    if (first)
        throw DatabaseException("Invalid database format");

    // Records are only read in the file's encrypted form: a plain line (written by anything else) is unreadable.
    std::optional<json::Json> entry;
    try {
        entry = m_codec.codec->decode(line);
    } catch (const std::exception&) {
        entry.reset();
    }
    if (!entry || !entry->is_object() || !entry->contains("key") || !(*entry)["key"].is_string()) {
        skipLine();
        return;
    }
    const auto key = entry->find("key");
    QString store;
    if (const auto name = entry->find("store"); name != entry->end()) {
        if (!name->is_string()) {
            skipLine();
            return;
        }
        store = QString::fromStdString(name->get_ref<const std::string&>());
    }
    const QString keyText = QString::fromStdString(key->get_ref<const std::string&>());
    const auto deleted = entry->find("deleted");
    // Only a JSON true marks a deletion; with "deleted": false the line is an ordinary record and
    // needs a value.
    if (deleted != entry->end() && *deleted == true) {
        applyEntry(store, keyText, std::nullopt);
        return;
    }
    const auto value = entry->find("value");
    if (value == entry->end()) {
        skipLine();
        return;
    }
    applyEntry(store, keyText, *value);
}

void QlDocumentDatabase::skipLine()
{
    m_unreadableLines = true;
    ++m_skippedLines;
}

// Replay and live changes both pass through here, so the obsolete count follows one rule: a line
// for a key already in the map supersedes one earlier line. Put, remove and put again of one key
// counts 0, 1, 2. A deletion stays in the map as an empty entry because its line is still in the
// file and becomes obsolete itself once the key returns.
void QlDocumentDatabase::applyEntry(const QString& store, const QString& key, Entry entry)
{
    auto& records = m_stores[store];
    if (records.contains(key))
        ++m_obsolete;
    records.insert(key, std::move(entry));
}

// The codec member is itself encoded, so decoding it tests the codec before a record is touched. A
// decoding error and a different signature give the same exception. The whole object is compared,
// so an additional member also fails.
void QlDocumentDatabase::checkMeta(const json::Json& meta) const
{
    const auto codec = meta.find("codec");
    if (codec == meta.end() || !codec->is_string())
        throw DatabaseException("Invalid codec signature");
    json::Json signature;
    try {
        signature = m_codec.codec->decode(QByteArray::fromStdString(codec->get<std::string>()));
    } catch (const std::exception&) {
        throw DatabaseException("Invalid codec signature");
    }
    json::Json expected = json::Json::object();
    expected["signature"] = m_codec.signature.toStdString();
    if (signature != expected)
        throw DatabaseException("Invalid codec signature");
}

QByteArray QlDocumentDatabase::metaLine() const
{
    json::Json signature = json::Json::object();
    signature["signature"] = m_codec.signature.toStdString();
    json::Json meta = json::Json::object();
    meta["version"] = m_version;
    meta[formatName().toStdString()] = 1;
    meta["codec"] = m_codec.codec->encode(signature).toStdString();
    return json::dump(meta);
}

// A null pointer makes a deletion line, whereas a pointer to a JSON null stores that null as a
// value. The member names must match those readLine() looks up.
QByteArray QlDocumentDatabase::recordLine(const QString& store, const QString& key, const json::Json* value) const
{
    json::Json entry = json::Json::object();
    entry["key"] = key.toStdString();
    if (!value)
        entry["deleted"] = true;
    if (!store.isEmpty())
        entry["store"] = store.toStdString();
    if (value)
        entry["value"] = *value;
    return m_codec.codec->encode(entry);
}

std::optional<json::Json> QlDocumentDatabase::get(const QString& store, const QString& key) const
{
    const auto records = m_stores.constFind(store);
    if (records == m_stores.cend())
        return std::nullopt;
    const auto entry = records->constFind(key);
    // An unknown key and a deleted one look the same to the caller, and contains() and remove()
    // rely on that.
    return entry == records->cend() ? std::nullopt : *entry;
}

QList<std::pair<QString, json::Json>> QlDocumentDatabase::records(const QString& store) const
{
    QList<std::pair<QString, json::Json>> result;
    const auto records = m_stores.constFind(store);
    if (records == m_stores.cend())
        return result;
    for (auto it = records->cbegin(); it != records->cend(); ++it) {
        if (it.value())
            result.append({it.key(), *it.value()});
    }
    return result;
}

void QlDocumentDatabase::put(const QString& store, const QString& key, const json::Json& value)
{
    // The file comes first: if the append throws, the maps and counters still match what is on
    // disk. A failed compaction afterwards does not reach the caller, as the record is already
    // written.
    append(recordLine(store, key, &value));
    applyEntry(store, key, value);
    compactIfNeeded();
}

bool QlDocumentDatabase::remove(const QString& store, const QString& key)
{
    // Also stops a second deletion of the same key from adding another line.
    if (!contains(store, key))
        return false;
    append(recordLine(store, key, nullptr));
    applyEntry(store, key, std::nullopt);
    compactIfNeeded();
    return true;
}

void QlDocumentDatabase::append(const QByteArray& line)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throwIo("Cannot write", m_path, file);
    // The length to return to on failure: if the file had 120 bytes and a failed write left 150,
    // it is cut back to 120.
    const qint64 before = file.size();
    try {
        writeFully(file, line + '\n');
    } catch (...) {
        // A line cut short would join the next one: the file goes back to its last whole line.
        file.close();
        QFile::resize(m_path, before);
        throw;
    }
    ++m_lines;
}

void QlDocumentDatabase::compactIfNeeded()
{
    // Both limits must be passed unless a line was unreadable. With 6 obsolete lines, 6 * 5 = 30,
    // so a file of 29 lines is rewritten and one of 30 is not yet. The meta line counts among the
    // lines.
    if (!m_unreadableLines && !(m_obsolete > 5 && m_obsolete * 5 > m_lines))
        return;
    // The file stays whole and valid without it (a full disk, say): told once, tried again at the next change.
    try {
        compact();
        m_compactionFailed = false;
    } catch (const std::exception& failure) {
        if (!m_compactionFailed)
            Log::w(u"QlDocumentDatabase"_s,
                   u"Could not compact "_s + QFileInfo(m_path).fileName() + u": "_s + QString::fromStdString(failure.what()));
        m_compactionFailed = true;
    }
}

// Builds the new content and the new map side by side and touches the members only after the
// rename, so an exception at an earlier step leaves the database usable as it was.
void QlDocumentDatabase::compact()
{
    const QFileInfo info(m_path);
    const QString temporary = info.absolutePath() + u"/~"_s + info.fileName();
    QByteArray content = metaLine() + '\n';
    int lines = 1;
    QMap<QString, QMap<QString, Entry>> current;
    for (auto store = m_stores.cbegin(); store != m_stores.cend(); ++store) {
        for (auto record = store->cbegin(); record != store->cend(); ++record) {
            // With the older lines gone, a deletion mark has nothing left to cancel, so it is
            // dropped from the file and the map alike.
            if (!record.value())
                continue;
            content += recordLine(store.key(), record.key(), &*record.value()) + '\n';
            current[store.key()].insert(record.key(), record.value());
            ++lines;
        }
    }
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throwIo("Cannot write", temporary, file);
    file.setPermissions(kOwnerOnly);
    try {
        writeFully(file, content);
    } catch (...) {
        file.close();
        QFile::remove(temporary);
        throw;
    }
    file.close();
    // One atomic step: the old file stays whole until the new one replaces it.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_path).constData()) != 0) {
        QFile::remove(temporary);
        throw Exception("Cannot replace " + m_path.toStdString());
    }
    // The counters must change together with the map, or the next check would judge the old file.
    // The skipped-line count stays, as it reports on the opening.
    m_stores = std::move(current);
    m_lines = lines;
    m_obsolete = 0;
    m_unreadableLines = false;
}

} // namespace ql::rest
