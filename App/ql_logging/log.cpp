/*
 * Turns each logging call into two texts: a line for `QLLogger` and, outside production, a masked
 * copy for the preferences. The level methods all lead to `logEntry`, which queues the copy and
 * then calls the logger, turning its exceptions into console output or dropping them. Copies
 * collect in one shared queue, and the first of them schedules a flush that writes the whole
 * batch. `f` bypasses this path and calls the logger directly.
 */
#include "ql_logging/log.h"

#include "kernel/clock.h"
#include "platform/preferences/preferences.h"
#include "ql_logging/file_log_output.h"
#include "ql_logging/log_date_time.h"
#include "ql_logging/log_environment.h"
#include "ql_logging/log_redactor.h"
#include "ql_logging/ql_logger.h"
#include "ql_logging/ql_pretty_printer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QList>

using namespace Qt::StringLiterals;

namespace ql {
namespace {

// `key` is the complete preferences key, prefix included, not the bare tag.
struct PendingCopy {
    QString key;
    QString entry;
};

// `flushScheduled` is true while a queued flush has yet to run, so a burst of entries causes one
// write. A null `clock` means the system clock.
struct CopyQueue {
    QList<PendingCopy> pending;
    bool flushScheduled = false;
    const Clock* clock = nullptr;
};

CopyQueue& copyQueue()
{
    static CopyQueue queue;
    return queue;
}

const Clock& copyClock()
{
    return copyQueue().clock ? *copyQueue().clock : Clock::system();
}

void queueCopy(const QString& tag, const QString& entryText)
{
    CopyQueue& queue = copyQueue();
    // The time is taken when the entry is logged, not when it is written. A tag "Net" gives the
    // key "nonprodenv_log_net".
    queue.pending.append({u"nonprodenv_log_"_s + tag.toLower(), logDateTimeText(copyClock().now()) + u' ' + entryText});
    if (queue.flushScheduled)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object no event loop can run the flush later, so the copy is written
    // at once.
    if (!app) {
        Log::flushPreferencesCopies();
        return;
    }
    queue.flushScheduled = true;
    QMetaObject::invokeMethod(
        app, [] { Log::flushPreferencesCopies(); }, Qt::QueuedConnection);
}

QString errorText(const std::exception_ptr& error)
{
    return error ? QString::fromStdString(describe(error)) : u"null"_s;
}

// The numeric values index the two word tables in `logEntry`, so the order here and there must
// match: `Warning` is 3 and picks "WARN" and "WARN:".
enum class Level { Trace, Debug, Info, Warning, Error };

void logEntry(Level level, const QString& tag, const QString& message, const std::exception_ptr& error)
{
    static const char* const words[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR"};
    static const char* const prefixes[] = {"TRACE:", "DEBUG:", "INFO:", "WARN:", "ERR:"};
    const auto index = static_cast<int>(level);
    const bool withError = level == Level::Warning || level == Level::Error;

    // The copy and the line differ in form: an error "Timeout" under the tag "Net" without an
    // error object gives the copy "ERR:Timeout null" and the line "ERROR [Net]  Timeout".
    QString entryText = QLatin1String(prefixes[index]) + message;
    if (withError)
        entryText += u' ' + errorText(error);
    // Masking comes after the error's text is appended, so that a secret inside the error is
    // covered too.
    entryText = LogRedactor::instance().redact(entryText);
    const QString line = QLatin1String(words[index]) + u" ["_s + tag + u"]  "_s + message;

    // The copy is queued before the logger is called, so an entry the logger rejects still has its
    // copy.
    const bool production = isProductionEnvironment();
    if (!production)
        queueCopy(tag, entryText);

    try {
        switch (level) {
        case Level::Trace:
            QLLogger::t(line);
            break;
        case Level::Debug:
            QLLogger::d(line);
            break;
        case Level::Info:
            QLLogger::i(line);
            break;
        case Level::Warning:
            QLLogger::w(line, error);
            break;
        case Level::Error:
            QLLogger::e(line, error);
            break;
        }
    } catch (const std::exception& failure) {
        // The console gets the failure's text and then the masked entry, not the raw line.
        if (!production) {
            qWarning().noquote() << failure.what();
            qWarning().noquote() << entryText;
        }
    }
}

} // namespace

void Log::t(const QString& tag, const QString& message, std::exception_ptr)
{
    logEntry(Level::Trace, tag, message, nullptr);
}

void Log::d(const QString& tag, const QString& message, std::exception_ptr)
{
    logEntry(Level::Debug, tag, message, nullptr);
}

void Log::i(const QString& tag, const QString& message, std::exception_ptr)
{
    logEntry(Level::Info, tag, message, nullptr);
}

void Log::w(const QString& tag, const QString& message, std::exception_ptr error)
{
    logEntry(Level::Warning, tag, message, error);
}

void Log::e(const QString& tag, const QString& message, std::exception_ptr error)
{
    logEntry(Level::Error, tag, message, error);
}

void Log::f()
{
    // The logger may throw here as in `logEntry`; catching it keeps the call free of exceptions
    // for the developer tools.
    try {
        QLLogger::f(u"FATAL [Debug]  Test fatal log entry"_s);
    } catch (const std::exception& failure) {
        if (!isProductionEnvironment())
            qWarning().noquote() << failure.what();
    }
}

void Log::registerSecret(const QString& secret)
{
    LogRedactor::instance().add(secret);
}

void Log::forgetSecret(const QString& secret)
{
    LogRedactor::instance().remove(secret);
}

QString Log::redact(const QString& text)
{
    return LogRedactor::instance().redact(text);
}

std::shared_ptr<QLPrettyPrinter> Log::getLocalLogger(const LogFileService& service, std::shared_ptr<DesktopLogFilter> filter,
                                                     const Clock& clock)
{
    return std::make_shared<QLPrettyPrinter>(std::move(filter), FileLogOutput::create(service, clock));
}

// Only the pointer is stored, and it is read at each queued copy, so a change affects later
// entries and leaves the stamps of pending ones alone.
void Log::setClock(const Clock* clock)
{
    copyQueue().clock = clock;
}

void Log::flushPreferencesCopies()
{
    CopyQueue& queue = copyQueue();
    // Reset before the early return; if it stayed set, `queueCopy` would never schedule another
    // flush.
    queue.flushScheduled = false;
    if (queue.pending.isEmpty())
        return;
    // The pending copies are moved out first, so an entry logged during the writing joins a fresh
    // list instead of changing the one being walked. Copies taken here are not queued again if the
    // store throws.
    const QList<PendingCopy> pending = std::exchange(queue.pending, {});
    try {
        Preferences& store = Preferences::shared();
        Preferences::WriteBatch batch(store);
        for (const PendingCopy& copy : pending) {
            QStringList list = store.getStringList(copy.key).value_or(QStringList());
            list.append(copy.entry);
            // With 100 entries stored, the new one makes 101 and the oldest goes; the loop also
            // shortens a stored list that is longer still.
            while (list.size() > kMaxPreferencesCopies)
                list.removeFirst();
            store.setStringList(copy.key, list);
        }
    } catch (const std::exception& failure) {
        qWarning().noquote() << "Log copy to the preferences failed:" << failure.what();
    }
}

void Log::clearPreferencesCopies(const QStringList& tags)
{
    CopyQueue& queue = copyQueue();
    // Pending copies go first, since a later flush would otherwise recreate the lists removed
    // below. Each string in `tags` is compared and removed as a complete preferences key.
    queue.pending.removeIf([&tags](const PendingCopy& copy) { return tags.contains(copy.key); });
    try {
        Preferences& store = Preferences::shared();
        Preferences::WriteBatch batch(store);
        for (const QString& tag : tags)
            store.remove(tag);
    } catch (const std::exception& failure) {
        qWarning().noquote() << "Log copies could not be cleared:" << failure.what();
    }
}

} // namespace ql
