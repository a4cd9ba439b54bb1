#pragma once

#include <QString>

namespace ql {

/// Where the day log files live and how many are kept.
class LogFileService {
public:
    /// The number of log files kept by `cleanUpOldFiles`.
    static constexpr int kKeptFiles = 14;

    /// Files in `directory`; empty means the application-support folder.
    explicit LogFileService(QString directory = {});

    QString supportDirectory() const;

    /// Deletes all but the `kKeptFiles` log files ("*.log") with the greatest names. A file that cannot be
    /// deleted is logged as an error and the next one is handled.
    void cleanUpOldFiles() const;

private:
    QString m_directory;
};

} // namespace ql
