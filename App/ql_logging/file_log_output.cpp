#include "ql_logging/file_log_output.h"

#include "kernel/clock.h"
#include "kernel/private_files.h"
#include "ql_logging/log_date_time.h"
#include "ql_logging/log_file_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>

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

void FileLogOutput::output(const QStringList& lines) const
{
    for (const QString& line : lines) {
        QFile file(m_filePath);
        const bool created = !file.exists();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            qWarning().noquote() << "Cannot write the log file" << m_filePath << file.errorString();
            return;
        }
        if (created)
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray bytes = (logDateTimeText(m_clock.now()) + u'\t' + line + u'\n').toUtf8();
        if (file.write(bytes) != bytes.size()) {
            qWarning().noquote() << "Cannot write the log file" << m_filePath << file.errorString();
            return;
        }
    }
}

} // namespace ql
