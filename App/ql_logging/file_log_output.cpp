#include "ql_logging/file_log_output.h"

#include "kernel/clock.h"
#include "kernel/private_files.h"
#include "ql_logging/log_date_time.h"
#include "ql_logging/log_file_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>

#include <optional>

using namespace Qt::StringLiterals;

namespace ql {

std::shared_ptr<FileLogOutput> FileLogOutput::create(const LogFileService& service, const Clock& clock)
{
    const QString date = clock.now().toLocalTime().date().toString(u"yyyy-MM-dd"_s);
    const QString folder = service.getSupportDirectory();
    makePrivateFolder(folder);
    service.cleanUpOldFiles();
    return std::shared_ptr<FileLogOutput>(new FileLogOutput(folder + "/log_"_L1 + date + ".log"_L1, clock));
}

FileLogOutput::FileLogOutput(QString filePath, const Clock& clock) : m_filePath(std::move(filePath)), m_clock(clock) {}

namespace {

// Appends `bytes` whole or not at all; the failure's text when it could not.
std::optional<QString> appendWhole(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    const bool created = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return file.errorString();
    if (created)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const qint64 before = file.size();
    QString reason;
    try {
        writeFully(file, bytes);
        return std::nullopt;
    } catch (const std::exception& failure) {
        reason = QString::fromLocal8Bit(failure.what());
    }
    file.close();
    // A line cut short would run into the next one.
    if (created)
        QFile::remove(path);
    else
        QFile::resize(path, before);
    return reason;
}

// The lines lost since a file last took one, from when, and why.
struct LostLines {
    int count = 0;
    QString since;
    QString reason;
};

// Per file: the day log and the crash reports write to the same file through outputs of their own.
LostLines& lostLinesOf(const QString& path)
{
    static QHash<QString, LostLines> lost;
    return lost[path];
}

} // namespace

void FileLogOutput::output(const QStringList& lines) const
{
    LostLines& lost = lostLinesOf(m_filePath);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString now = logDateTimeText(m_clock.now());
        QByteArray bytes;
        // The lines lost since the file last took one are told before the next line it takes.
        if (lost.count > 0) {
            bytes += (now + u'\t'
                      + u"WARN [Log]  %1 log line(s) could not be written to this file from %2 on: %3"_s.arg(lost.count)
                            .arg(lost.since, lost.reason)
                      + u'\n')
                         .toUtf8();
        }
        bytes += (now + u'\t' + lines.at(i) + u'\n').toUtf8();
        if (const std::optional<QString> reason = appendWhole(m_filePath, bytes)) {
            // Said once until the file takes lines again, not at every line.
            if (lost.count == 0) {
                lost.since = now;
                lost.reason = *reason;
                qWarning().noquote() << "Cannot write the log file" << m_filePath << *reason
                                     << "- its lines are lost until it can be written again";
            }
            lost.count += int(lines.size() - i);
            return;
        }
        lost = {};
    }
}

} // namespace ql
