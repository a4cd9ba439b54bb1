#pragma once

#include "ql_logging/support_file_service.h"

#include <QString>

namespace ql {

/// The day log files ("*.log" in the support folder): where they live, how many are kept, and the
/// "QuilloraneApp_logs" archive of them for support.
class LogFileService : public SupportFileService {
public:
    /// The number of log files kept by `cleanUpOldFiles`.
    static constexpr int kKeptFiles = 14;

    /// Files in `directory`; empty means the application-support folder.
    explicit LogFileService(QString directory = {});

    /// Deletes all but the `kKeptFiles` log files ("*.log") with the greatest names. A file that cannot be
    /// deleted is logged as an error and the next one is handled.
    void cleanUpOldFiles() const;
};

} // namespace ql
