#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace ql {

class Clock;
class LogFileService;

/// Writes lines to the day's log file, each as "<local date and time>\t<line>". The file is fixed when the
/// output is created ("log_<yyyy-MM-dd>.log" in the service's folder) and stays so past midnight. Every
/// line is one open-append-close, so the lines of an entry stay together and nothing is held in memory.
class FileLogOutput {
public:
    /// Cleans up old log files first, then fixes today's file by `clock`. The clock must outlive the output.
    static std::shared_ptr<FileLogOutput> create(const LogFileService& service, const Clock& clock);

    QString filePath() const { return m_filePath; }

    /// Writes `lines` in order, each whole or not at all. A failure is printed to the console once and the
    /// lines are lost for the file until it takes a line again; that line follows a warning that counts
    /// them and names the failure. Outputs to the same file share that count.
    void output(const QStringList& lines) const;

private:
    FileLogOutput(QString filePath, const Clock& clock);

    QString m_filePath;
    const Clock& m_clock;
};

} // namespace ql
