/*
 * Limits the log files by name rather than by file time: names sort greatest first, which for
 * "log_yyyy-MM-dd.log" means newest first.
 */
#include "ql_logging/log_file_service.h"

#include "ql_logging/log.h"

#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql {

LogFileService::LogFileService(QString directory) : SupportFileService(u".log"_s, u"QuilloraneApp_logs"_s, std::move(directory))
{
}

void LogFileService::cleanUpOldFiles() const
{
    QFileInfoList files = getFiles();
    if (files.size() <= kKeptFiles)
        return;
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() > b.fileName(); });
    // With 16 files, indexes 14 and 15 are deleted, the two smallest names.
    for (qsizetype i = kKeptFiles; i < files.size(); ++i) {
        QFile file(files.at(i).filePath());
        if (!file.remove())
            Log::e(u"Failed to delete log file"_s, u"%1: %2"_s.arg(file.fileName(), file.errorString()));
    }
}

} // namespace ql
