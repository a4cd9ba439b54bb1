// The program's console lines go to the day log: held until the logger facade is initialised (at most
// kHeldConsoleLines), then written in order as information; lines of other threads reach it through
// the UI thread; what a sink itself says while writing never comes back to it. A process of its own: the
// message handler is process-wide.
#include "kit/patience.h"
#include "ql_logging/console_lines.h"
#include "ql_logging/ql_logger.h"

#include <QThread>
#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

namespace {

/// Records info and warning lines; says something itself at every line when `chatty`.
class RecordingSink final : public ql::QLLoggerTemplate {
public:
    QStringList lines;
    bool chatty = false;
    void trace(const QString&) override {}
    void debug(const QString&) override {}
    void info(const QString& m) override { record(u"info "_s + m); }
    void warning(const QString& m, const std::optional<QString>&) override { record(u"warning "_s + m); }
    void error(const QString& m, const std::optional<QString>&) override { record(u"error "_s + m); }
    void fatal(const QString&) override {}

private:
    void record(const QString& line)
    {
        lines << line;
        if (chatty)
            qWarning("the day file could not be written");
    }
};

} // namespace

class TestConsoleLines : public QObject {
    Q_OBJECT

private slots:
    void heldUntilTheDayLogThenWritten()
    {
        ql::QLLogger::resetForTesting();
        ql::routeConsoleToDayLog();
        qInfo().noquote() << "app startup at 2026-12-16 15:00:00.000";
        qDebug().noquote() << "appFlavorFromEnvironmentVariable=null";
        qWarning().noquote() << "QLLogger has not been initialized.";
        for (int i = 0; i < ql::kHeldConsoleLines + 50; ++i)
            qInfo().noquote() << "line" << i;

        auto sink = std::make_shared<RecordingSink>();
        ql::QLLogger::initialize({sink});
        QVERIFY(sink->lines.isEmpty());
        ql::flushConsoleLines();
        QCOMPARE(sink->lines.size(), ql::kHeldConsoleLines);
        QCOMPARE(sink->lines.mid(0, 4),
                 (QStringList {u"info app startup at 2026-12-16 15:00:00.000"_s, u"info appFlavorFromEnvironmentVariable=null"_s,
                               u"info QLLogger has not been initialized."_s, u"info line 0"_s}));

        // Once there, a line is written at once; one of another thread through the UI thread.
        sink->lines.clear();
        qInfo().noquote() << "later";
        QCOMPARE(sink->lines, QStringList {u"info later"_s});
        QThread* thread = QThread::create([] { qWarning().noquote() << "from a reader thread"; });
        thread->start();
        QVERIFY(thread->wait(ql::test::patienceMs()));
        delete thread;
        QL_TRY_COMPARE(sink->lines.size(), 2);
        QCOMPARE(sink->lines.last(), u"info from a reader thread"_s);

        // What the sink says while writing goes to the terminal, not back into the sink.
        sink->lines.clear();
        sink->chatty = true;
        qInfo().noquote() << "one line";
        QCOMPARE(sink->lines, QStringList {u"info one line"_s});
        ql::QLLogger::resetForTesting();
    }
};

#include "tst_console_lines.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestConsoleLines)
