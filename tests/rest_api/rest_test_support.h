#pragma once

// Shared helpers of the REST library tests: driving tasks, capturing log lines, the Python decoder.

#include "ql_logging/ql_logger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace ql::test {

/// A logger sink that keeps every line (with its error text).
class LineSink final : public QLLoggerTemplate {
public:
    void trace(const QString& message) override { lines.append(message); }
    void debug(const QString& message) override { lines.append(message); }
    void info(const QString& message) override { lines.append(message); }
    void warning(const QString& message, const std::optional<QString>& error) override { add(message, error); }
    void error(const QString& message, const std::optional<QString>& error) override { add(message, error); }
    void fatal(const QString& message) override { lines.append(message); }

    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& line : lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }
    QString all() const { return lines.join(u'\n'); }

    QStringList lines;

private:
    void add(const QString& message, const std::optional<QString>& error)
    {
        lines.append(error ? message + QLatin1Char(' ') + *error : message);
    }
};

/// Installs a fresh LineSink as the logger's only sink.
inline std::shared_ptr<LineSink> captureLog()
{
    QLLogger::resetForTesting();
    auto sink = std::make_shared<LineSink>();
    QLLogger::initialize({sink});
    return sink;
}

/// What a task ended with; filled in as soon as it completes.
template<typename T>
struct Result {
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
    std::exception_ptr failure;
};

namespace detail {
template<typename T>
QCoro::Task<void> fill(QCoro::Task<T> task, std::shared_ptr<Result<T>> slot)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            slot->value.emplace();
        } else {
            slot->value.emplace(co_await task);
        }
    } catch (...) {
        slot->failure = std::current_exception();
    }
    slot->done = true;
}
} // namespace detail

/// Starts `task`; the result fills in when it ends (see waitFor).
template<typename T>
std::shared_ptr<Result<T>> start(QCoro::Task<T> task)
{
    auto slot = std::make_shared<Result<T>>();
    detail::fill(std::move(task), slot);
    return slot;
}

/// Turns the event loop until `done()` holds (at most 60 s); false when it never did.
template<typename F>
bool spinUntil(F done)
{
    QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return done();
}

/// Runs `task` to its end with the event loop turning; its value, or its failure rethrown.
template<typename T>
T run(QCoro::Task<T> task)
{
    auto slot = start(std::move(task));
    if (!spinUntil([&] { return slot->done; }))
        throw std::runtime_error("the task did not finish within 60 s");
    if (slot->failure)
        std::rethrow_exception(slot->failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*slot->value);
}

/// Runs the independent Python decoder of document database files; its output, or a null array.
inline QByteArray runDatabaseDecoder(const QStringList& arguments, QString* errors = nullptr)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                  QStringList {QStringLiteral(QL_SOURCE_DIR "/tests/rest_api/document_db_decoder.py")} + arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (errors)
            *errors = QString::fromUtf8(process.readAllStandardError()) + process.errorString();
        return {};
    }
    return process.readAllStandardOutput();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace ql::test
