/*
 * Checks how ql::LogFileService finds log files in a folder and bundles them into a dated zip.
 * Each test runs the service on its own temporary folders and looks at the archive's name, its
 * contents or the captured warnings. Contents are read back by a separate Python script, so the
 * archive is judged by a reader other than the code that wrote it. The tests share one log sink,
 * emptied before each of them, and one clock, which is not moved here.
 */
#include "kernel/errors.h"
#include "kit/capture_sink.h"
#include "kit/fake_clock.h"
#include "ql_logging/log.h"
#include "ql_logging/log_file_service.h"
#include "ql_logging/ql_logger.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

namespace {

// Thirty seconds before local midnight, so the date in the archive name has to be the local one:
// in a zone behind UTC, a UTC date would already read 2024-03-06.
const QDateTime kToday(QDate(2024, 3, 5), QTime(23, 59, 30), Qt::LocalTime);

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

/// The archive's entries as Python's zipfile reads them: name → bytes. Fails the test for a damaged archive.
QMap<QString, QByteArray> zipEntries(const QString& archive)
{
    QProcess python;
    python.start(u"python3"_s, {QStringLiteral(QL_TEST_DATA_DIR "/zip_entries.py"), archive});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        // The placeholder key matters for the empty archive test: an empty map here would make a
        // damaged archive equal to the expected empty one.
        return {{u"<unreadable archive>"_s, {}}};
    }
    QMap<QString, QByteArray> entries;
    const QJsonObject object = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        entries.insert(it.key(), QByteArray::fromHex(it.value().toString().toLatin1()));
    return entries;
}

} // namespace

class TestSupportFiles : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    ql::test::FakeClock m_clock {kToday};

private slots:
    void initTestCase() { ql::QLLogger::initialize({m_sink}); }

    // QTest calls this before each test function and each data row, so a warning from one can't be
    // counted in the next.
    void init() { m_sink->clear(); }

    void archiveName_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("expected");
        QTest::newRow("member") << true << u"Jo"_s << u"O/Neil"_s << u"QuilloraneApp_logs_Jo_ONeil_2024-03-05.zip"_s;
        // Reserved characters are dropped rather than replaced, which leaves Abc of the first
        // name, while the two dots in the last name stay.
        QTest::newRow("every reserved character")
            << true << u"<A>:\"b/|?#*c"_s << u"Ly..n"_s << u"QuilloraneApp_logs_Abc_Ly..n_2024-03-05.zip"_s;
        QTest::newRow("backslash") << true << u"Jo\\"_s << u"O\\Neil"_s << u"QuilloraneApp_logs_Jo_ONeil_2024-03-05.zip"_s;
        QTest::newRow("no contact") << false << QString() << QString() << u"QuilloraneApp_logs_2024-03-05.zip"_s;
    }

    void archiveName()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, expected);
        QTemporaryDir support;
        QTemporaryDir destination;
        const auto contact = signedIn ? std::optional<ql::SupportContact>({first, last}) : std::nullopt;
        const QString path = ql::LogFileService(support.path()).zipFiles(contact, destination.path(), m_clock);
        QCOMPARE(path, destination.filePath(expected));
        // Exactly one entry: no partial or temporary file may be left next to the archive.
        QCOMPARE(QDir(destination.path()).entryList(QDir::Files), QStringList {expected});
    }

    void zipsTheTopLevelLogFiles()
    {
        QTemporaryDir support;
        QTemporaryDir destination;
        const QByteArray a = "line one\nline two\n";
        QByteArray b(300000, '\0');
        // The product needs 64 bits: 299999 * 7919 is 2375692081, above the 32-bit signed maximum
        // of 2147483647. The pattern repeats every 251 bytes and includes zero bytes, so content
        // cut at a null would show.
        for (int i = 0; i < b.size(); ++i)
            b[i] = char((qint64(i) * 7919) % 251);
        writeFile(support.filePath(u"a.log"_s), a);
        writeFile(support.filePath(u"b.log"_s), b);
        // Neither this file nor x.log.bak may be bundled: one lies in a subfolder, the other has
        // .log only in the middle of its name.
        writeFile(support.filePath(u"sub/c.log"_s), "nested");
        writeFile(support.filePath(u"x.log.bak"_s), "backup");
        // Takes the exact name the service is about to use, so the new bundle has to replace it
        // rather than fail or choose another name.
        writeFile(destination.filePath(u"QuilloraneApp_logs_Jo_ONeil_2024-03-05.zip"_s), "an older bundle");

        const ql::LogFileService service(support.path());
        QVERIFY(service.hasFiles());
        QStringList names;
        for (const QFileInfo& file : service.getFiles())
            names << file.fileName();
        QCOMPARE(names, QStringList({u"a.log"_s, u"b.log"_s}));

        const QString path = service.zipFiles(ql::SupportContact {u"Jo"_s, u"O/Neil"_s}, destination.path(), m_clock);
        QCOMPARE(QFileInfo(path).fileName(), u"QuilloraneApp_logs_Jo_ONeil_2024-03-05.zip"_s);
        const QMap<QString, QByteArray> expected {{u"a.log"_s, a}, {u"b.log"_s, b}};
        QCOMPARE(zipEntries(path), expected);
        QVERIFY(m_sink->linesAt(ql::LogLevel::Warning).isEmpty());
    }

    void unreadableFileIsLoggedAndSkipped()
    {
        QTemporaryDir support;
        QTemporaryDir destination;
        writeFile(support.filePath(u"a.log"_s), "kept");
        // A regular file whose reading fails, for root too.
        QVERIFY(QFile::link(u"/proc/self/mem"_s, support.filePath(u"m.log"_s)));
        // Sorts after m.log, so with the files taken in name order the service has to carry on
        // past the failure.
        writeFile(support.filePath(u"z.log"_s), "kept too");

        const QString path = ql::LogFileService(support.path()).zipFiles(std::nullopt, destination.path(), m_clock);
        const QMap<QString, QByteArray> expected {{u"a.log"_s, "kept"}, {u"z.log"_s, "kept too"}};
        QCOMPARE(zipEntries(path), expected);
        const QStringList warnings = m_sink->linesAt(ql::LogLevel::Warning);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(u"WARN [Failed to add a file to zip file]  "_s)
                     && warnings.first().contains(u"m.log"_s),
                 qPrintable(warnings.first()));
    }

    void emptySupportFolderGivesAnEmptyArchive()
    {
        QTemporaryDir support;
        QTemporaryDir destination;
        writeFile(support.filePath(u"notes.txt"_s), "not a log");
        const ql::LogFileService service(support.path());
        QVERIFY(!service.hasFiles());
        const QString path = service.zipFiles(std::nullopt, destination.path(), m_clock);
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(zipEntries(path), (QMap<QString, QByteArray>()));
    }

    void archiveThatCannotBeCreatedFails()
    {
        QTemporaryDir support;
        QTemporaryDir destination;
        writeFile(support.filePath(u"a.log"_s), "x");
        // Never created, so the service has to throw instead of making the folder or returning a
        // path.
        const QString missing = destination.filePath(u"no/such/folder"_s);
        QVERIFY_THROWS_EXCEPTION(ql::Exception, ql::LogFileService(support.path()).zipFiles(std::nullopt, missing, m_clock));
    }
};

#include "tst_support_files.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSupportFiles)
