/*
 * Builds one tagged line per call and passes it to `QLLogger`. The public methods only choose a
 * level; `write` does the work for all of them and falls back to the console when the logger
 * throws.
 */
#include "ql_rest_api/ql_log.h"

#include "kernel/errors.h"
#include "ql_logging/log.h"
#include "ql_logging/ql_logger.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace ql::rest {
namespace {

enum class Level { Debug, Info, Warning, Error, Refused };

// `error` is used for warnings and errors only; the other levels pass null.
void write(Level level, const QString& tag, const QString& message, const std::exception_ptr& error)
{
    // Tag "Auth" with message "ok" gives "[Auth]  ok".
    const QString line = u'[' + tag + u"]  "_s + message;
    try {
        switch (level) {
        case Level::Debug:
            QLLogger::d(line);
            return;
        case Level::Info:
            QLLogger::i(line);
            return;
        case Level::Warning:
            QLLogger::w(line, error);
            return;
        case Level::Error:
            QLLogger::e(line, error);
            return;
        case Level::Refused:
            QLLogger::refused(line);
            return;
        }
    } catch (const std::exception&) {
        // Not initialised yet: the console, masked as the logger would.
        QString text = line;
        // The logger takes the failure as a separate argument, but the console needs it in the
        // text. It is appended before `redact` runs, so secrets inside the failure's description
        // are masked too.
        if (error)
            text += u' ' + QString::fromStdString(describe(error));
        qDebug().noquote() << ql::Log::redact(text);
    }
}

} // namespace

void Log::d(const QString& tag, const QString& message)
{
    write(Level::Debug, tag, message, nullptr);
}

void Log::i(const QString& tag, const QString& message)
{
    write(Level::Info, tag, message, nullptr);
}

void Log::w(const QString& tag, const QString& message, std::exception_ptr error)
{
    write(Level::Warning, tag, message, error);
}

void Log::e(const QString& tag, const QString& message, std::exception_ptr error)
{
    write(Level::Error, tag, message, error);
}

void Log::refused(const QString& tag, const QString& message)
{
    write(Level::Refused, tag, message, nullptr);
}

} // namespace ql::rest
