/*
 * Drives the logging facade from the call down to what comes out: lines of a real day file in a
 * temporary folder, calls recorded by sinks and a crash service, and copies in a preferences
 * store. The logger, the redactor, the environment and the shared store are process-wide, so
 * init() resets them before each test and cleanup() takes the fixture's objects back out. A test
 * starts the logger, logs, and then reads the file or the recorder. Copies to the preferences are
 * deferred, so tests that read them flush first or let the event loop turn. The clock stands
 * still, which makes date-times and file names exact.
 */
#include "ql_logging/log.h"

#include "kernel/errors.h"
#include "kit/counted_messages.h"
#include "kit/patience.h"
#include "platform/preferences/preferences.h"
#include "ql_logging/desktop_log_filter.h"
#include "ql_logging/file_log_output.h"
#include "ql_logging/local_crash_report_service.h"
#include "ql_logging/log_date_time.h"
#include "ql_logging/log_environment.h"
#include "ql_logging/log_file_service.h"
#include "ql_logging/log_redactor.h"
#include "ql_logging/ql_crashlytics.h"
#include "ql_logging/ql_logger.h"
#include "ql_logging/ql_pretty_printer.h"
#include "test_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

namespace {

// Expected file names, line prefixes and date-times below are written out from this moment, so
// changing it means changing those literals too.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9, 123));

/// Records every sink call as one text.
class RecordingSink final : public ql::QLLoggerTemplate {
public:
    QStringList calls;
    void trace(const QString& m) override { calls << u"trace "_s + m; }
    void debug(const QString& m) override { calls << u"debug "_s + m; }
    void info(const QString& m) override { calls << u"info "_s + m; }
    void warning(const QString& m, const std::optional<QString>& e) override
    {
        // A missing error is recorded as "-", so it can be told from an error with an empty text:
        // "warning m / -" against "warning m / ".
        calls << u"warning "_s + m + u" / "_s + e.value_or(u"-"_s);
    }
    void error(const QString& m, const std::optional<QString>& e) override
    {
        calls << u"error "_s + m + u" / "_s + e.value_or(u"-"_s);
    }
    void fatal(const QString& m) override { calls << u"fatal "_s + m; }
};

/// Records crash-report calls in order.
class RecordingCrashService final : public ql::CrashReportService {
public:
    QStringList calls;
    void log(const QString& m, ql::LogLevel) override { calls << u"log "_s + m; }
    void recordError(const std::optional<QString>& e, const QString& reason, ql::LogLevel) override
    {
        calls << u"record "_s + e.value_or(u"-"_s) + u" / "_s + reason;
    }
    void setCustomKey(const QString& k, const QString& v) override { calls << u"key "_s + k + u'=' + v; }
    void setUserIdentifier(const QString& id) override { calls << u"user "_s + id; }
};

// Makes the exception pointer that the log calls take, without throwing. A line break in `text`
// becomes several error lines in the day file.
std::exception_ptr failure(const char* text)
{
    return std::make_exception_ptr(ql::Exception(text));
}

// Gives an empty list when the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Text ending in a line break splits into one empty piece too many: "a\nb\n" gives "a", "b"
    // and "". Only that last piece is dropped; blank lines elsewhere stay visible to the test.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The text of each line after the date-time and tab; fails on a line without that prefix.
QStringList lineTexts(const QStringList& lines)
{
    QStringList texts;
    // Built from kNow, so this works only for lines written while the clock stands there. A line
    // without the prefix is kept with a marker, and the caller's comparison then shows which one
    // it was.
    const QString prefix = ql::logDateTimeText(kNow) + u'\t';
    for (const QString& line : lines)
        texts << (line.startsWith(prefix) ? line.mid(prefix.size()) : u"<no prefix> "_s + line);
    return texts;
}

// Leaves an empty file at `path`; one that was already there is emptied.
void touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

} // namespace

// Qt Test runs all the tests on one object, so the members outlive a single test. init() renews
// the folder and the preferences, and startDayFileLogger() replaces the filter and the day file.
class TestLogging : public QObject {
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    // Not put back by init(): a test that moves the clock has to return it to kNow itself.
    ql::test::StillClock m_clock {kNow};
    ql::Preferences m_preferences;
    // Shared with the day file's logger, so a test can change the level after the logger has
    // started.
    std::shared_ptr<ql::DesktopLogFilter> m_filter;
    std::shared_ptr<ql::QLPrettyPrinter> m_dayFile;

    // The name is written out rather than asked of the service, so the tests also check how the
    // day file is named.
    QString dayFilePath() const { return m_dir->path() + u"/log_2024-03-05.log"_s; }

    // Needs a logger that is not yet initialised, because a later initialize() keeps the first
    // sinks. A test that wants further sinks calls this, resets the logger and initialises it
    // again with the same m_dayFile.
    void startDayFileLogger()
    {
        m_filter = std::make_shared<ql::DesktopLogFilter>();
        m_dayFile = ql::Log::getLocalLogger(ql::LogFileService(m_dir->path()), m_filter, m_clock);
        ql::QLLogger::initialize({m_dayFile});
    }

    // A key that is absent, or holds another kind of value, reads as an empty list.
    QStringList preferencesList(const QString& key) { return m_preferences.getStringList(key).value_or(QStringList()); }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        ql::QLLogger::resetForTesting();
        // A secret left from an earlier test, such as "tok-123", would mask text that a later one
        // expects to read.
        ql::LogRedactor::instance().clear();
        // Outside production, entries are copied to the preferences under keys starting with
        // "nonprodenv_log_". The production tests leave their environment set, so it has to be
        // emptied here.
        ql::setCurrentEnvironment(QString());
        m_preferences.clear();
        ql::Preferences::setShared(&m_preferences);
        ql::Log::setClock(&m_clock);
    }

    void cleanup()
    {
        // Must come first: copies still waiting are written while the shared store is this test's
        // own, instead of turning up during a later test.
        ql::Log::flushPreferencesCopies();
        ql::Preferences::setShared(nullptr);
        ql::Log::setClock(nullptr);
        // Deleting the object also removes the temporary folder with its log files.
        delete m_dir;
    }

    void dateTimeText_data()
    {
        QTest::addColumn<int>("microseconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no microseconds") << 0 << u"2024-03-05 14:07:09.123"_s;
        QTest::newRow("microseconds") << 456 << u"2024-03-05 14:07:09.123456"_s;
        // Without the padding, 123 ms and 7 µs would read ".1237", which looks like 123.7 ms.
        QTest::newRow("small microseconds padded") << 7 << u"2024-03-05 14:07:09.123007"_s;
    }

    void dateTimeText()
    {
        QFETCH(int, microseconds);
        QFETCH(QString, expected);
        QCOMPARE(ql::logDateTimeText(kNow, microseconds), expected);
    }

    // The error's text is split into lines that each get their own date-time, and they stand above
    // the line with the level and tag. "boom\nline2" with message "m" therefore makes three lines.
    void errorLinesComeBeforeTheMessage()
    {
        startDayFileLogger();
        ql::Log::e(u"Tag"_s, u"m"_s, failure("boom\nline2"));
        QCOMPARE(lineTexts(fileLines(dayFilePath())), QStringList({u"boom"_s, u"line2"_s, u"ERROR [Tag]  m"_s}));
    }

    // Only the first line of a message carries level and tag; the following ones have just the
    // date-time.
    void multiLineMessageAndPermissions()
    {
        startDayFileLogger();
        ql::Log::i(u"Tag"_s, u"one\ntwo"_s);
        QCOMPARE(lineTexts(fileLines(dayFilePath())), QStringList({u"INFO [Tag]  one"_s, u"two"_s}));
        // The mask keeps the owner, group and other bits and leaves out the 0x0700 ones, which in
        // Qt describe the current user. What remains must be read and write for the owner and
        // nothing for anybody else.
        QCOMPARE(QFileInfo(dayFilePath()).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    }

    void filterTable_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("verbose off") << false
                                     << QStringList({u"INFO [T]  i"_s, u"WARN [T]  w"_s, u"ERROR [T]  e"_s,
                                                     u"FATAL [Debug]  Test fatal log entry"_s});
        // Verbose is not simply "more": it adds trace and debug, but the fatal entry that passes
        // with verbose off is dropped.
        QTest::newRow("verbose on") << true
                                    << QStringList({u"TRACE [T]  t"_s, u"DEBUG [T]  d"_s, u"INFO [T]  i"_s, u"WARN [T]  w"_s,
                                                    u"ERROR [T]  e"_s});
    }

    void filterTable()
    {
        QFETCH(bool, verbose);
        QFETCH(QStringList, expected);
        startDayFileLogger();
        // Set after the logger has started, which shows that the filter is asked at each entry and
        // not once at the start.
        m_filter->setLogLevel(verbose);
        ql::Log::t(u"T"_s, u"t"_s);
        ql::Log::d(u"T"_s, u"d"_s);
        ql::Log::i(u"T"_s, u"i"_s);
        ql::Log::w(u"T"_s, u"w"_s);
        ql::Log::e(u"T"_s, u"e"_s);
        ql::Log::f();
        QCOMPARE(lineTexts(fileLines(dayFilePath())), expected);
    }

    // The file name is fixed when the logger is made. The line written a day later still goes to
    // log_2024-03-05.log, and no second file appears.
    void dayFileNameStaysPastMidnight()
    {
        startDayFileLogger();
        m_clock.set(kNow.addDays(1));
        ql::Log::i(u"T"_s, u"late"_s);
        // The clock is shared by all tests, so it goes back before the checks, where a failure
        // would leave the method early.
        m_clock.set(kNow);
        QCOMPARE(QDir(m_dir->path()).entryList({u"*.log"_s}), QStringList({u"log_2024-03-05.log"_s}));
        // Only counted: the line was written on the next day, so lineTexts() would not find its
        // prefix of kNow.
        QCOMPARE(fileLines(dayFilePath()).size(), 1);
    }

    void oldFilesCleanedUp_data()
    {
        QTest::addColumn<int>("present");
        QTest::addColumn<bool>("todayAmongThem");
        QTest::newRow("20 old files") << 20 << false;
        QTest::newRow("20 files with today's") << 20 << true;
        QTest::newRow("14 files") << 14 << false;
    }

    void oldFilesCleanedUp()
    {
        QFETCH(int, present);
        QFETCH(bool, todayAmongThem);
        QStringList names;
        // Day of the newest file made beforehand. With 20 files and today's not among them they
        // run from 2024-03-04 back to 2024-02-14; with today's, from 2024-03-05 back to
        // 2024-02-15.
        const QDate last = todayAmongThem ? kNow.date() : kNow.date().addDays(-1);
        for (int i = 0; i < present; ++i)
            names << u"log_"_s + last.addDays(-i).toString(u"yyyy-MM-dd"_s) + u".log"_s;
        for (const QString& name : names)
            touch(m_dir->path() + u'/' + name);
        // Neither of these two is a log file: one has another name, the other is a folder whose
        // name only looks like one. The clean-up has to cope with both.
        touch(m_dir->path() + u"/preferences.json"_s);
        QDir(m_dir->path()).mkdir(u"folder.log"_s);

        startDayFileLogger();
        ql::Log::i(u"T"_s, u"start"_s);

        // `names` runs from newest to oldest, so its first kKeptFiles entries are the ones to
        // survive. With fewer files than that, mid() returns them all and nothing may be deleted.
        QStringList expected = names.mid(0, ql::LogFileService::kKeptFiles);
        // Today's new file comes on top of the kept ones and does not push out one of them.
        if (!todayAmongThem)
            expected.prepend(u"log_2024-03-05.log"_s);
        // The folder is listed by name, which for these dates means oldest first, the reverse of
        // `names`.
        std::sort(expected.begin(), expected.end());
        QCOMPARE(QDir(m_dir->path()).entryList({u"*.log"_s}, QDir::Files, QDir::Name), expected);
        QVERIFY(QFile::exists(m_dir->path() + u"/preferences.json"_s));
    }

    void preferencesCopies_data()
    {
        // A number for the switch in the test below, not a value of ql::LogLevel.
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        QTest::newRow("debug") << 1 << u"Startup"_s << u"DEBUG:ready"_s;
        QTest::newRow("trace") << 0 << u"Startup"_s << u"TRACE:ready"_s;
        QTest::newRow("info") << 2 << u"Startup"_s << u"INFO:ready"_s;
        // A warning or error always has a place for the error in its copy, so without one the word
        // "null" follows the message. Debug, trace and info copies end with the message.
        QTest::newRow("warning without error") << 3 << u"Startup"_s << u"WARN:ready null"_s;
        QTest::newRow("error with error") << 4 << u"Startup"_s << u"ERR:ready boom"_s;
    }

    void preferencesCopies()
    {
        QFETCH(int, level);
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        startDayFileLogger();
        switch (level) {
        case 0:
            ql::Log::t(tag, u"ready"_s);
            break;
        case 1:
            ql::Log::d(tag, u"ready"_s);
            break;
        case 2:
            ql::Log::i(tag, u"ready"_s);
            break;
        case 3:
            ql::Log::w(tag, u"ready"_s);
            break;
        default:
            ql::Log::e(tag, u"ready"_s, failure("boom"));
            break;
        }
        ql::Log::flushPreferencesCopies();
        // The key holds the tag in lower case. Unlike a day file line, the copy has a space and
        // not a tab after the date-time, joins level and message with a colon, and says "ERR" for
        // an error.
        QCOMPARE(preferencesList(u"nonprodenv_log_startup"_s), QStringList({u"2024-03-05 14:07:09.123 "_s + expected}));
    }

    void preferencesListKeepsTheNewest100()
    {
        startDayFileLogger();
        // One entry more than the list holds: 0 to 100 are logged, 0 is dropped, and 1 to 100
        // remain with the oldest first.
        for (int i = 0; i < 101; ++i)
            ql::Log::i(u"Cap"_s, QString::number(i));
        ql::Log::flushPreferencesCopies();
        const QStringList list = preferencesList(u"nonprodenv_log_cap"_s);
        QCOMPARE(list.size(), 100);
        QVERIFY(list.first().endsWith(u" INFO:1"_s));
        QVERIFY(list.last().endsWith(u" INFO:100"_s));
    }

    void copiesArriveOnTheNextEventLoopTurn()
    {
        startDayFileLogger();
        ql::Log::i(u"Later"_s, u"x"_s);
        // No event loop has run since the log call, so the copy must still be waiting. The next
        // line lets the loop turn until it arrives.
        QVERIFY(preferencesList(u"nonprodenv_log_later"_s).isEmpty());
        QL_TRY_COMPARE(preferencesList(u"nonprodenv_log_later"_s).size(), 1);
    }

    void productionWritesNoCopies()
    {
        ql::setCurrentEnvironment(u"Environment.prod"_s);
        startDayFileLogger();
        ql::Log::i(u"Prod"_s, u"x"_s);
        ql::Log::e(u"Prod"_s, u"y"_s, failure("z"));
        ql::Log::flushPreferencesCopies();
        QVERIFY(m_preferences.keys().isEmpty());
        // The day file is written in production as well: one line for the info entry, one for the
        // error text "z" and one for the error entry.
        QCOMPARE(fileLines(dayFilePath()).size(), 3);
    }

    // The environment is not production here, so it is the fatal level alone that keeps the entry
    // out of the preferences. A new filter starts with verbose off, which is why the day file has
    // it.
    void fatalEntryIsNotCopied()
    {
        startDayFileLogger();
        ql::Log::f();
        ql::Log::flushPreferencesCopies();
        QVERIFY(m_preferences.keys().isEmpty());
        QCOMPARE(lineTexts(fileLines(dayFilePath())), QStringList({u"FATAL [Debug]  Test fatal log entry"_s}));
    }

    void beforeInitializeGoesToTheConsole()
    {
        // Qt Test fails the test if an announced message does not come, so these two lines are
        // checks as well.
        QTest::ignoreMessage(QtWarningMsg, "QLLogger has not been initialized.");
        QTest::ignoreMessage(QtWarningMsg, "INFO:early");
        ql::Log::i(u"Early"_s, u"early"_s);
        ql::Log::flushPreferencesCopies();
        QCOMPARE(preferencesList(u"nonprodenv_log_early"_s).size(), 1);
        // The sink-level call throws without a logger, while Log::i above falls back to the
        // console and still makes its copy.
        QVERIFY_THROWS_EXCEPTION(ql::QLLoggerNotInitializedException, ql::QLLogger::i(u"x"_s));

        ql::setCurrentEnvironment(u"Environment.prod"_s);
        ql::Log::i(u"Early"_s, u"silent"_s); // no console output: an unexpected warning would fail the test
    }

    void secondInitializeKeepsTheFirstSinks()
    {
        auto first = std::make_shared<RecordingSink>();
        auto second = std::make_shared<RecordingSink>();
        ql::QLLogger::initialize({first});
        ql::QLLogger::initialize({second});
        ql::Log::d(u"T"_s, u"m"_s);
        // The second call is reported as a warning to the sinks already in place, and later
        // entries keep going to them.
        QCOMPARE(first->calls, QStringList({u"warning Tried to initialize QLLogger after it has already been initialized. / -"_s,
                                            u"debug DEBUG [T]  m"_s}));
        QVERIFY(second->calls.isEmpty());
    }

    void registeredSecretsAreMasked()
    {
        startDayFileLogger();
        auto sink = std::make_shared<RecordingSink>();
        // The logger is already initialised with the day file alone, so without this reset the
        // recording sink would never be added.
        ql::QLLogger::resetForTesting();
        ql::QLLogger::initialize({m_dayFile, sink});
        ql::Log::registerSecret(u"tok-123"_s);
        // The first secret is the beginning of this one. Masking the shorter first would turn
        // "tok-123456" into "****456" and leak its end, so the longer match has to win.
        ql::Log::registerSecret(u"tok-123456"_s);
        ql::Log::e(u"Auth"_s, u"Bearer tok-123456 refused"_s, failure("token tok-123 expired"));
        ql::Log::flushPreferencesCopies();

        // Gathers every output of the entry, so one search shows whether either secret got through
        // anywhere.
        const QString all = fileLines(dayFilePath()).join(u'\n') + sink->calls.join(u'\n')
                            + preferencesList(u"nonprodenv_log_auth"_s).join(u'\n');
        QVERIFY2(!all.contains(u"tok-"_s), qPrintable(all));
        QCOMPARE(lineTexts(fileLines(dayFilePath())),
                 QStringList({u"token **** expired"_s, u"ERROR [Auth]  Bearer **** refused"_s}));
        QVERIFY(preferencesList(u"nonprodenv_log_auth"_s).first().endsWith(u"ERR:Bearer **** refused token **** expired"_s));

        ql::Log::forgetSecret(u"tok-123456"_s);
        // With the longer secret forgotten, only its first seven characters are still known and
        // masked.
        QCOMPARE(ql::Log::redact(u"tok-123456"_s), u"****456"_s);
    }

    // Trace does not reach the service; debug and info become log calls. A warning or fatal entry
    // first sets the time key and then records the error, so the key is in place when the report
    // is made. The fatal entry has no error, hence "-".
    void crashSinkOrder()
    {
        auto service = std::make_shared<RecordingCrashService>();
        ql::QLLogger::initialize({std::make_shared<ql::QLCrashlytics>(service, m_clock)});
        ql::Log::t(u"T"_s, u"t"_s);
        ql::Log::d(u"T"_s, u"d"_s);
        ql::Log::i(u"T"_s, u"i"_s);
        ql::Log::w(u"T"_s, u"w"_s, failure("bad"));
        ql::Log::f();
        const QString millis = QString::number(kNow.toMSecsSinceEpoch());
        QCOMPARE(service->calls, QStringList({u"log DEBUG [T]  d"_s, u"log INFO [T]  i"_s, u"key millisToCorrelate="_s + millis,
                                              u"record bad / WARN [T]  w"_s, u"key millisToCorrelate="_s + millis,
                                              u"record - / FATAL [Debug]  Test fatal log entry"_s}));
    }

    void localCrashReportWritesToTheDayLog()
    {
        startDayFileLogger();
        // Writes to the same output, through the same filter, as the day file, so reports and
        // ordinary lines end up in one file in order.
        auto service = std::make_shared<ql::LocalCrashReportService>(m_dayFile->output(), m_filter);
        ql::QLLogger::resetForTesting();
        ql::QLLogger::initialize({m_dayFile, std::make_shared<ql::QLCrashlytics>(service, m_clock)});
        service->setUserIdentifier(u"user-7"_s);
        ql::Log::i(u"T"_s, u"crumb"_s);
        ql::Log::e(u"T"_s, u"failed"_s, failure("boom"));
        const QStringList texts = lineTexts(fileLines(dayFilePath()));
        const QString millis = QString::number(kNow.toMSecsSinceEpoch());
        // The day file's sink comes first in the list, so the entry stands above its own report.
        // The report then gives the entry, its error, the keys, the user and the breadcrumbs.
        QCOMPARE(texts, QStringList({u"INFO [T]  crumb"_s, u"boom"_s, u"ERROR [T]  failed"_s,
                                     u"CRASH REPORT non-fatal: ERROR [T]  failed"_s, u"CRASH REPORT error: boom"_s,
                                     u"CRASH REPORT keys: millisToCorrelate="_s + millis, u"CRASH REPORT user: user-7"_s,
                                     u"CRASH REPORT breadcrumb: INFO [T]  crumb"_s}));
        // A report uses up the breadcrumbs, so the next one does not repeat them.
        QVERIFY(service->breadcrumbs().isEmpty());
    }

    // Something another party sent was refused (a forged chat record): a warning line of the day file
    // and a breadcrumb of the next report, never a report of its own, so a peer cannot fill the reports.
    void aRefusedEntryIsNoCrashReport()
    {
        startDayFileLogger();
        auto service = std::make_shared<ql::LocalCrashReportService>(m_dayFile->output(), m_filter);
        ql::QLLogger::resetForTesting();
        ql::QLLogger::initialize({m_dayFile, std::make_shared<ql::QLCrashlytics>(service, m_clock)});
        for (int i = 0; i < 3; ++i)
            ql::QLLogger::refused(u"[Peer]  Dropped a record"_s);
        QStringList texts = lineTexts(fileLines(dayFilePath()));
        // A refused entry is written as given, without a level word in front.
        QCOMPARE(texts, QStringList(3, u"[Peer]  Dropped a record"_s));
        QCOMPARE(service->breadcrumbs(), QStringList(3, u"[Peer]  Dropped a record"_s));

        ql::Log::e(u"T"_s, u"failed"_s);
        texts = lineTexts(fileLines(dayFilePath()));
        QCOMPARE(texts.filter(u"CRASH REPORT non-fatal"_s), QStringList {u"CRASH REPORT non-fatal: ERROR [T]  failed"_s});
        QCOMPARE(texts.filter(u"CRASH REPORT breadcrumb"_s),
                 QStringList(3, u"CRASH REPORT breadcrumb: [Peer]  Dropped a record"_s));
        // With verbose logging off the day file still has it: it is a warning.
        m_filter->setLogLevel(false);
        ql::QLLogger::refused(u"[Peer]  again"_s);
        QVERIFY(lineTexts(fileLines(dayFilePath())).contains(u"[Peer]  again"_s));
    }

    void crashReportLinesPassTheLevelFilter_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<QStringList>("reportLines");
        QTest::newRow("verbose off: no debug breadcrumb")
            << false
            << QStringList({u"CRASH REPORT non-fatal: WARN [T]  failed"_s, u"CRASH REPORT breadcrumb: INFO [T]  shown"_s});
        QTest::newRow("verbose on: every breadcrumb")
            << true
            << QStringList({u"CRASH REPORT non-fatal: WARN [T]  failed"_s, u"CRASH REPORT breadcrumb: DEBUG [T]  hidden"_s,
                            u"CRASH REPORT breadcrumb: INFO [T]  shown"_s});
    }

    void crashReportLinesPassTheLevelFilter()
    {
        QFETCH(bool, verbose);
        QFETCH(QStringList, reportLines);
        startDayFileLogger();
        m_filter->setLogLevel(verbose);
        auto service = std::make_shared<ql::LocalCrashReportService>(m_dayFile->output(), m_filter);
        ql::QLLogger::resetForTesting();
        ql::QLLogger::initialize({m_dayFile, std::make_shared<ql::QLCrashlytics>(service, m_clock)});
        // The crash sink takes this entry whatever the level; the service applies the filter when
        // it writes the report, which is why the breadcrumb shows only with verbose on.
        ql::Log::d(u"T"_s, u"hidden"_s);
        ql::Log::i(u"T"_s, u"shown"_s);
        ql::Log::w(u"T"_s, u"failed"_s);
        QStringList written;
        for (const QString& text : lineTexts(fileLines(dayFilePath()))) {
            // The report's other lines, such as the keys, are the same for both rows and are left
            // out.
            if (text.startsWith(u"CRASH REPORT non-fatal"_s) || text.startsWith(u"CRASH REPORT breadcrumb"_s))
                written << text;
        }
        QCOMPARE(written, reportLines);
        // A fatal entry does not reach the day file with verbose logging on, and neither does its report.
        ql::Log::f();
        const bool fatalReported =
            lineTexts(fileLines(dayFilePath())).contains(u"CRASH REPORT non-fatal: FATAL [Debug]  Test fatal log entry"_s);
        QCOMPARE(fatalReported, !verbose);
    }

    // A day file that cannot be written is said on the console once, not at every line; the lines lost
    // are counted in the file, before the first line it takes again.
    void unwritableDayFileIsReportedOnce()
    {
        startDayFileLogger();
        // This succeeds only because the day file is not created at start but at its first line.
        // While the folder holds the name, every attempt to open the file fails.
        QVERIFY(QDir(m_dir->path()).mkdir(u"log_2024-03-05.log"_s)); // a folder where the file should be
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Cannot write the log file"_s));
        {
            ql::test::CountedMessages said(u"Cannot write the log file"_s);
            ql::Log::i(u"T"_s, u"lost"_s); // must not throw
            // Two lines of the file, the error text and the entry, so the three calls lose 1 + 2 +
            // 1 = 4 lines.
            ql::Log::w(u"T"_s, u"lost too"_s, std::make_exception_ptr(ql::Exception("with an error line")));
            ql::Log::i(u"T"_s, u"and lost"_s);
            QCOMPARE(said.count(), 1);
        }

        // With the name free again, the next entry can create the file, and the count of lost
        // lines goes in ahead of it.
        QVERIFY(QDir(m_dir->path()).rmdir(u"log_2024-03-05.log"_s));
        ql::Log::i(u"T"_s, u"written"_s);
        ql::Log::i(u"T"_s, u"written again"_s);
        const QStringList lines = lineTexts(fileLines(dayFilePath()));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).startsWith(u"WARN [Log]  4 log line(s) could not be written to this file from 2024-03-05 "_s),
                 qPrintable(lines.at(0)));
        QCOMPARE(lines.at(1), u"INFO [T]  written"_s);
        QCOMPARE(lines.at(2), u"INFO [T]  written again"_s);
    }
};

#include "tst_logging.moc"

} // namespace QL_FILE_SCOPE

// Starts a core application without a window system; its event loop delivers the deferred
// preferences copies.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestLogging)
