/*
 * Catches Qt's messages and passes them to `QLLogger`, keeping the previous handler as the way to
 * the terminal. A message enters `handle`, moves to the UI thread if it came from another one, and
 * reaches `take`, which holds it or writes it. The held list has no lock because it relies on that
 * hand-over.
 */
#include "ql_logging/console_lines.h"

#include "ql_logging/ql_logger.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QThread>

#include <utility>

namespace ql {

namespace {

struct ConsoleLine {
    bool warning = false;
    QString text;
};

QtMessageHandler g_terminal = nullptr;
// Touched on the UI thread only.
QList<ConsoleLine> g_held;
// Set while a line is written: what the writing itself says goes to the terminal.
thread_local bool t_writing = false;

bool onUiThread()
{
    // Without an application object there is no thread to compare with, so the calling thread
    // counts as the UI thread.
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void toTerminal(QtMsgType type, const QString& text)
{
    if (g_terminal)
        g_terminal(type, QMessageLogContext(), text);
}

void write(const ConsoleLine& line)
{
    t_writing = true;
    try {
        if (line.warning)
            QLLogger::w(line.text);
        else
            QLLogger::i(line.text);
    } catch (const std::exception&) {
        toTerminal(line.warning ? QtWarningMsg : QtInfoMsg, line.text);
    }
    t_writing = false;
}

void take(ConsoleLine line)
{
    if (!QLLogger::isInitialized()) {
        // Once the list is full, further lines are dropped and the earliest ones stay.
        if (g_held.size() < kHeldConsoleLines)
            g_held.append(std::move(line));
        return;
    }
    // Older held lines go first so that the day log keeps their order.
    flushConsoleLines();
    write(line);
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (t_writing || type == QtCriticalMsg || type == QtFatalMsg) {
        if (g_terminal)
            g_terminal(type, context, text);
        // A critical message goes on to the day log as well; a fatal one ends here because Qt
        // aborts the program once the handler returns.
        if (t_writing || type == QtFatalMsg)
            return;
    }
    // Qt's warnings are diagnostics, not the program's failures: only critical ones count as warnings.
    ConsoleLine line {type == QtCriticalMsg, text};
    if (onUiThread()) {
        take(std::move(line));
        return;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [line = std::move(line)]() mutable { take(std::move(line)); }, Qt::QueuedConnection);
}

} // namespace

void routeConsoleToDayLog()
{
    // A second installation would return `handle` itself as the previous handler, and terminal
    // output would then call itself without end.
    if (g_terminal)
        return;
    g_terminal = qInstallMessageHandler(handle);
}

void flushConsoleLines()
{
    if (!QLLogger::isInitialized())
        return;
    // The list is emptied before writing, so a later flush cannot write a line twice.
    for (const ConsoleLine& line : std::exchange(g_held, {}))
        write(line);
}

} // namespace ql
