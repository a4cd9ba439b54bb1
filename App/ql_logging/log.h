#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

namespace ql {

class Clock;
class DesktopLogFilter;
class LogFileService;
class QLPrettyPrinter;

/// The app's logging call: a tag, a message and a level. Formats the line "<LEVEL> [<tag>]  <message>",
/// hands it to `QLLogger` and, outside production, keeps a copy per tag in the preferences list
/// "nonprodenv_log_<tag in lower case>" (at most 100 entries). Every call returns at once and never
/// throws: before the logger is initialised the entry goes to the console instead.
/// Registered secrets are masked in every line and copy (see `registerSecret`).
class Log {
public:
    /// Trace, debug and info entries. These levels carry no error; `error` is accepted so that every
    /// level has the same call shape, and is ignored.
    static void t(const QString& tag, const QString& message, std::exception_ptr error = nullptr);
    static void d(const QString& tag, const QString& message, std::exception_ptr error = nullptr);
    static void i(const QString& tag, const QString& message, std::exception_ptr error = nullptr);

    /// Warning and error entries; the error's text goes before the message in the day file and into the
    /// crash report.
    static void w(const QString& tag, const QString& message, std::exception_ptr error = nullptr);
    static void e(const QString& tag, const QString& message, std::exception_ptr error = nullptr);

    /// The fixed fatal entry "FATAL [Debug]  Test fatal log entry", straight to the logger with no
    /// preferences copy; the developer tools use it to test the sinks.
    static void f();

    /// Masks `secret` wherever it appears in a later log line, error text or preferences copy. Call it as
    /// soon as a token, password or key is known. An empty text is ignored.
    static void registerSecret(const QString& secret);
    /// Stops masking `secret` (for example a token that was replaced).
    static void forgetSecret(const QString& secret);
    /// `text` with every registered secret masked. The logger's one redaction point.
    static QString redact(const QString& text);

    /// The day-file sink: a `QLPrettyPrinter` behind `filter`, writing to today's file of `service`
    /// (old files are cleaned up first). The clock stamps the file name and the lines; it must outlive the sink.
    static std::shared_ptr<QLPrettyPrinter> getLocalLogger(const LogFileService& service,
                                                           std::shared_ptr<DesktopLogFilter> filter, const Clock& clock);

    /// The clock of the preferences copies (nullptr: the system clock). Must outlive its use.
    static void setClock(const Clock* clock);
    /// Writes the preferences copies still pending now. They are otherwise written together on the next
    /// turn of the event loop (at once when there is no application object).
    static void flushPreferencesCopies();
    /// Drops the preferences copies kept for `tags` (pending ones too).
    static void clearPreferencesCopies(const QStringList& tags);
    /// The largest number of copies a tag's preferences list keeps.
    static constexpr int kMaxPreferencesCopies = 100;
};

} // namespace ql
