#include "ql_logging/log_file_service.h"

#include "ql_logging/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql {

LogFileService::LogFileService(QString directory) : m_directory(std::move(directory)) {}

QString LogFileService::supportDirectory() const
{
    if (!m_directory.isEmpty())
        return m_directory;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void LogFileService::cleanUpOldFiles() const
{
    QFileInfoList files;
    const QFileInfoList entries = QDir(supportDirectory()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.isFile() && entry.filePath().endsWith(".log"_L1))
            files.append(entry);
    }
    if (files.size() <= kKeptFiles)
        return;
    std::sort(files.begin(), files.end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() > b.fileName(); });
    for (qsizetype i = kKeptFiles; i < files.size(); ++i) {
        QFile file(files.at(i).filePath());
        if (!file.remove())
            Log::e(u"Failed to delete log file"_s, u"%1: %2"_s.arg(file.fileName(), file.errorString()));
    }
}

} // namespace ql
