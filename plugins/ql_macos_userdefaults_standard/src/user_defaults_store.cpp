/*
 * Reads the user's and the managed JSON file and merges them into one ordered list of entries. The
 * store object holds just the two paths, and each query opens the files anew, so two calls may
 * differ. A file that is missing, too large or malformed counts as an empty object, so a caller
 * still gets what the other file holds and sees no error. The managed file must also pass checks
 * on its kind, owner and permissions before it is read.
 */
#include "ql_macos_userdefaults_standard/user_defaults_store.h"

#include "kernel/json/bounded_parse.h"

#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace ql::plugins {
namespace {

// A larger file is ignored whole, not cut: exactly 4 MiB is still read, one byte more is not.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

ordered_json parseObject(const QByteArray& bytes, const QString& path)
{
    // An empty file counts as having no entries and gives no warning.
    if (bytes.isEmpty())
        return ordered_json::object();
    ql::json::BoundedParse parsed = ql::json::parseBounded(bytes.constData(), bytes.constData() + bytes.size());
    if (!parsed.value || !parsed.value->is_object()) {
        qWarning("User defaults file %s is not a JSON object; ignored", qPrintable(path));
        return ordered_json::object();
    }
    return *std::move(parsed.value);
}

ordered_json readUserFile(const QString& path)
{
    QFile file(path);
    // A missing user file is an ordinary case and is not logged, unlike one that exists but cannot
    // be read.
    if (!file.exists())
        return ordered_json::object();
    if (file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly)) {
        qWarning("User defaults file %s cannot be read; ignored", qPrintable(path));
        return ordered_json::object();
    }
    return parseObject(file.readAll(), path);
}

bool trustedOwner(uid_t owner)
{
    if (owner == 0)
        return true;
#if defined(QL_TEST_HOOKS)
    // Test builds only: a test running as an ordinary user may own its managed file.
    if (qEnvironmentVariableIntValue("QUILLORANE_TEST_TRUST_OWN_MANAGED_FILE") == 1 && owner == geteuid())
        return true;
#endif
    return false;
}

// The managed file is opened first and checked through its descriptor, so that the file checked is
// the file read.
ordered_json readSystemFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from hanging when the path names a pipe without a writer; the file
    // check below then refuses it. O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return ordered_json::object();
    struct stat st {};
    QByteArray bytes;
    // Starts as false, so a failed fstat, a directory or an oversized file is refused like one
    // with a wrong owner.
    bool trusted = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize) {
        // For a file owned by root, mode 0644 passes, while 0664 (group may write) and 0646
        // (others may write) fail.
        trusted = trustedOwner(st.st_uid) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
        if (trusted) {
            // DontCloseHandle leaves the descriptor to the one close() below. The read is capped
            // again because the file may grow after fstat.
            QFile file;
            if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
                bytes = file.read(kMaxFileSize);
        }
    }
    ::close(fd);
    if (!trusted) {
        qWarning("Managed file %s is not owned by root or is writable by others; ignored", qPrintable(path));
        return ordered_json::object();
    }
    return parseObject(bytes, path);
}

UserDefaultsStore::Entries toEntries(const ordered_json& object)
{
    UserDefaultsStore::Entries entries;
    entries.reserve(object.size());
    for (const auto& [key, value] : object.items())
        entries.emplace_back(QString::fromStdString(key), value);
    return entries;
}

} // namespace

QString UserDefaultsStore::systemManagedFilePath()
{
#if defined(QL_TEST_HOOKS)
    const QString overridden = qEnvironmentVariable("QUILLORANE_MANAGED_FILE");
    if (!overridden.isEmpty())
        return overridden;
#endif
    return u"/etc/quillorane/managed.json"_s;
}

QString UserDefaultsStore::userDefaultsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/user_defaults.json"_s;
}

UserDefaultsStore UserDefaultsStore::standard()
{
    return UserDefaultsStore(userDefaultsFilePath(), systemManagedFilePath());
}

UserDefaultsStore::UserDefaultsStore(QString userFile, QString systemFile)
    : m_userFile(std::move(userFile)), m_systemFile(std::move(systemFile))
{
}

UserDefaultsStore::Entries UserDefaultsStore::entries() const
{
    ordered_json merged = readUserFile(m_userFile);
    const ordered_json managed = readSystemFile(m_systemFile);
    // Assigning to a present key keeps its place, and a new key goes to the end: {a:1, b:2} with
    // managed {b:9, c:3} gives a=1, b=9, c=3. Nested objects are replaced whole, not merged.
    for (const auto& [key, value] : managed.items())
        merged[key] = value;
    return toEntries(merged);
}

UserDefaultsStore::Entries UserDefaultsStore::managedEntries() const
{
    return toEntries(readSystemFile(m_systemFile));
}

QString UserDefaultsStore::describe(const ordered_json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    const int indent = value.is_structured() ? 4 : -1;
    // Invalid UTF-8 is replaced; with the default handler dump() would throw on it.
    return QString::fromStdString(value.dump(indent, ' ', false, ordered_json::error_handler_t::replace));
}

} // namespace ql::plugins
