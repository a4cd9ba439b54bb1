// A data folder whose disk is full, for real: the test runs in a mount namespace of its own with a small
// tmpfs as its temporary folder (set up in main, before any thread; without the right to mount, the test is
// skipped), and fills it up.
//
// Checked: the account database neither leaves a new empty file behind nor sets a readable one aside in a
// full folder, and keeps whole lines when a write is cut short; the real start-up steps, retried and retried
// again, name the full folder and make no pile of empty stores, then start once space is freed; the day log
// says once that it could not write, and counts the lost lines in the file when it can write again. A theme
// chosen on a full disk is told as it went: kept with only the chat screens' copy lost, or not kept.

#include "../session/session_fixture.h"

#include "kernel/private_files.h"
#include "kit/capture_sink.h"
#include "kit/counted_messages.h"
#include "kit/fake_clock.h"
#include "kit/file_bytes.h"
#include "kit/private_tmpfs.h"
#include "kit/task_outcome.h"
#include "kit/temp_home.h"
#include "platform/color_scheme/fake_color_scheme_source.h"
#include "platform/preferences/preferences.h"
#include "platform/secure_store/memory_secure_store.h"
#include "ql_logging/ql_logger.h"
#include "ql_rest_api/database/ql_database_io_imp.h"
#include "ql_rest_api/database/ql_document_database.h"
#include "ql_ui_toolkit/theme_providers.h"
#include "ql_ui_toolkit/toast.h"
#include "startup/app_startup.h"
#include "startup/startup_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;

namespace {

ql::test::PrivateTmpfs g_tmpfs;

/// The names in `folder` that a store or its set-aside copies take.
QStringList storeFiles(const QString& folder)
{
    return QDir(folder).entryList({u"ql_*.db*"_s, u"*.unreadable*"_s, u"~*"_s}, QDir::Files, QDir::Name);
}

} // namespace

class TestFullDataFolder : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempHome> m_home;

    QString folder() const { return m_home->path() + u"/data"_s; }

private slots:
    void init()
    {
        if (g_tmpfs.path().isEmpty())
            QSKIP(qPrintable(u"No private tmpfs to fill ("_s + g_tmpfs.failure() + u')'));
        m_home = std::make_unique<test::TempHome>();
        QVERIFY(m_home->path().startsWith(QString::fromLocal8Bit(g_tmpfs.path())));
        QVERIFY(makePrivateFolder(folder()));
        QLLogger::resetForTesting();
    }

    void cleanup() { m_home.reset(); }

    // A database opened in a full folder: no file of its own is left behind (a new one whose first line
    // could not be written is removed), an empty file left by an earlier crash is set aside only once, and
    // the failure names the full folder. Once there is space, it opens.
    void noEmptyDatabaseIsMadeInAFullFolder_data()
    {
        QTest::addColumn<bool>("emptyFileLeft");
        QTest::newRow("no file yet") << false;
        QTest::newRow("an empty file left by a crash") << true;
    }
    void noEmptyDatabaseIsMadeInAFullFolder()
    {
        QFETCH(bool, emptyFileLeft);
        const QString path = folder() + u"/ql_rest_api.db"_s;
        if (emptyFileLeft)
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        auto store = std::make_shared<MemorySecureStore>();
        rest::QlDatabaseIoImp opener(store);
        test::run(store->write(rest::QlDatabaseIoImp::passwordKey(), u"0123456789abcdef0123456789abcdef01234567"_s));
        test::DiskFiller filler(m_home->path());

        const QStringList leftover = emptyFileLeft ? QStringList {u"ql_rest_api.db.unreadable"_s} : QStringList();
        for (int attempt = 0; attempt < 4; ++attempt) {
            const auto outcome = test::runToEnd(opener.openDatabase(path));
            QVERIFY(outcome->failure);
            QCOMPARE(storageFullFolderOf(outcome->failure), std::optional<QString>(folder()));
            QCOMPARE(storeFiles(folder()), leftover);
        }

        filler.free();
        const auto database = test::run(opener.openDatabase(path));
        database->put(u"s"_s, u"k"_s, 1);
        QCOMPARE(storeFiles(folder()), QStringList {u"ql_rest_api.db"_s} + leftover);
    }

    // A readable database in a full folder opens as it is and is never set aside; the compaction it needs
    // waits (told once). A write that finds the disk full fails, naming it, and leaves the file's last whole
    // line last, so that the next line written once there is space is read back.
    void readableDatabaseStaysWholeInAFullFolder()
    {
        auto log = std::make_shared<test::CaptureSink>();
        QLLogger::initialize({log});
        const QString path = folder() + u"/ql_rest_api.db"_s;
        const rest::DatabaseCodec codec = rest::QlDatabaseIoImp::getEncryptDatabaseCodec(u"password"_s);
        {
            const auto database = rest::QlDocumentDatabase::open(path, codec);
            database->put(u"ql_accounts"_s, u"acc-1"_s, json::Json("kept"));
        }
        // A damaged line: the next opening compacts the file without it.
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::Append));
        damaged.write("not a record\n");
        damaged.close();
        const QByteArray before = test::readFile(path);

        test::DiskFiller filler(m_home->path());
        auto store = std::make_shared<MemorySecureStore>();
        rest::QlDatabaseIoImp opener(store);
        test::run(store->write(rest::QlDatabaseIoImp::passwordKey(), u"password"_s));
        const auto database = test::run(opener.openDatabase(path));
        QVERIFY(*database->get(u"ql_accounts"_s, u"acc-1"_s) == json::Json("kept"));
        QCOMPARE(storeFiles(folder()), QStringList {u"ql_rest_api.db"_s});
        QCOMPARE(test::readFile(path), before);
        QCOMPARE(log->count(u"Could not compact ql_rest_api.db"_s), 1);

        // Larger than a page: the write is cut short where the disk ends.
        const json::Json large(std::string(3 * 4096, 'v'));
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                database->put(u"ql_accounts"_s, u"acc-2"_s, large);
                QFAIL("a write to a full disk succeeded");
            } catch (const StorageFull& full) {
                QCOMPARE(full.folder(), folder());
            }
            QCOMPARE(test::readFile(path), before);
        }
        QVERIFY(!database->contains(u"ql_accounts"_s, u"acc-2"_s));
        QCOMPARE(log->count(u"Could not compact ql_rest_api.db"_s), 1);

        filler.free();
        database->put(u"ql_accounts"_s, u"acc-2"_s, json::Json("later"));
        const auto reopened = rest::QlDocumentDatabase::open(path, codec);
        QCOMPARE(reopened->skippedLines(), 0); // compacted without the damaged line by the last write
        QVERIFY(*reopened->get(u"ql_accounts"_s, u"acc-1"_s) == json::Json("kept"));
        QVERIFY(*reopened->get(u"ql_accounts"_s, u"acc-2"_s) == json::Json("later"));
    }

    // Preferences that cannot be written in a full folder fail, naming it, and keep the file they had (a
    // buffered save committed an empty file in its place and reported success).
    void preferencesKeepTheirFileInAFullFolder()
    {
        const QString path = folder() + u"/preferences.json"_s;
        Preferences preferences(path);
        preferences.setString(u"ql_environment_key"_s, u"QLEnvironment.prod"_s);
        const QByteArray before = test::readFile(path);
        QVERIFY(before.contains("QLEnvironment.prod"));

        test::DiskFiller filler(m_home->path());
        try {
            preferences.setString(u"ql_push_token"_s, QString(8192, u't'));
            QFAIL("a save to a full disk succeeded");
        } catch (const StorageFull& full) {
            QCOMPARE(full.folder(), folder());
        }
        QCOMPARE(test::readFile(path), before);
        QCOMPARE(Preferences(path).getString(u"ql_environment_key"_s), std::optional<QString>(u"QLEnvironment.prod"_s));

        // Batches (a log line's copy outside production is one) say it on the console once, not every time.
        test::CountedMessages said(u"Preferences: Cannot write the preferences: no space left"_s);
        for (int batch = 0; batch < 3; ++batch) {
            Preferences::WriteBatch writes(preferences);
            preferences.setString(u"nonprodenv_log_startup"_s, QString(8192, u'l'));
        }
        QCOMPARE(said.count(), 1);
        QCOMPARE(test::readFile(path), before);
    }

    // The program's start-up steps over a real session (boxes, account database, preferences and day log in
    // the data folder; the secure store in memory) in a full folder: every attempt fails naming the full
    // folder, retries and new tasks leave no store behind, and the day log says once on the console that it
    // cannot write. Once space is freed a retry starts, and the day log counts what it lost.
    void startUpNamesTheFullFolder()
    {
        test::SessionHome home; // a temporary home of its own, on the same tmpfs
        const QString data = home.home.appDataPath();
        QVERIFY(makePrivateFolder(data));
        Preferences preferences(data + u"/preferences.json"_s);
        Preferences::setShared(&preferences);

        auto config = std::make_shared<app::StartupConfig>();
        config->attempt = [](Ref ref) { return app::startupAttempt(std::move(ref)); };
        test::FakeClock retryClock;
        retryClock.setAutoAdvance(true);
        config->clock = retryClock;
        auto run = home.newRun(nlohmann::ordered_json::object(),
                               {app::startupConfigProvider.overrideWithValue(std::shared_ptr<const app::StartupConfig>(config))});
        ProviderContainer& container = *run->container;
        config->discard = [&container] { container.invalidate(session::sessionManagerProvider); };

        test::DiskFiller filler(m_home->path());
        std::optional<test::CountedMessages> said(std::in_place, u"Cannot write the log file"_s);
        const auto failsNamingTheFolder = [&] {
            QVERIFY(test::spinUntil([&] { return container.read(app::appStartupProvider).hasError(); }));
            QCOMPARE(container.read(app::startupTroubleProvider), storageFullText(data));
            QCOMPARE(storeFiles(data), QStringList());
        };
        failsNamingTheFolder();
        for (int retry = 0; retry < 2; ++retry) {
            container.invalidate(app::appStartupProvider);
            failsNamingTheFolder();
        }
        QCOMPARE(said->count(), 1);

        filler.free();
        container.invalidate(app::appStartupProvider);
        QVERIFY(test::spinUntil([&] { return container.read(app::appStartupProvider).hasValue(); }));
        QCOMPARE(said->count(), 1);
        said.reset();
        QCOMPARE(container.read(app::startupTroubleProvider), QString());
        QCOMPARE(storeFiles(data), (QStringList {u"ql_rest_api.db"_s, u"ql_secure_messaging.db"_s}));
        const QStringList dayLogs = QDir(data).entryList({u"log_*.log"_s}, QDir::Files);
        QCOMPARE(dayLogs.size(), 1);
        const QString dayLog = QString::fromUtf8(test::readFile(data + u'/' + dayLogs.first()));
        QCOMPARE(dayLog.count(u"log line(s) could not be written to this file from"_s), 1);
        QVERIFY2(dayLog.contains(u"No space left on device"_s), qPrintable(dayLog));
        QVERIFY(dayLog.section(u'\n', 0, 0).contains(u"WARN [Log]  "_s));

        run.reset();
        Preferences::setShared(&home.preferences);
    }

    // A theme chosen on a full disk, through the session's theme keeping as the program's wiring gives it:
    // the toast says what became of the choice, and the next start shows what it said. With room left in the
    // general box's last page the theme is kept and only the chat screens' copy (a new preferences file) is
    // lost; with none, nothing is kept.
    void themeOnAFullDiskIsToldAsItWent_data()
    {
        QTest::addColumn<bool>("boxHasRoom");
        QTest::newRow("only the chat screens' copy fails") << true;
        QTest::newRow("nothing can be written") << false;
    }
    void themeOnAFullDiskIsToldAsItWent()
    {
        QFETCH(bool, boxHasRoom);
        test::SessionHome home; // a temporary home of its own, on the same tmpfs
        const QString data = home.home.appDataPath();
        QVERIFY(makePrivateFolder(data));
        Preferences preferences(data + u"/preferences.json"_s);
        Preferences::setShared(&preferences);
        const auto restoreShared = qScopeGuard([&home] { Preferences::setShared(&home.preferences); });
        auto run = home.newRun();
        const auto started = run->start();
        ui::ThemeModeStorage& storage = app::themeModeStorage(*started);
        ui::ThemeModeProvider modes(storage);
        platform::FakeColorSchemeSource desktop(false);
        ui::ThemeProvider theme(storage, modes, desktop);
        std::vector<std::optional<ui::ThemeMode>> chatModes;
        theme.setChatThemeHook([&chatModes](std::optional<ui::ThemeMode> mode) { chatModes.push_back(mode); });
        QStringList toasts;
        const QMetaObject::Connection seen = connect(&ui::Toast::instance(), &ui::Toast::showRequested, this,
                                                     [&toasts](const QString& text, const QColor&) { toasts.append(text); });
        const auto unseen = qScopeGuard([seen] { disconnect(seen); });

        // The box appends within its file's last page while it has room there; a new file needs a new page.
        const std::shared_ptr<Box> box = run->container->read(session::keyValueStorageProvider)->box();
        const auto roomInLastPage = [&box] { return (4096 - QFileInfo(box->path()).size() % 4096) % 4096; };
        for (int pad = 0; pad < 32 && roomInLastPage() < 1024; ++pad)
            box->put(u"pad"_s, BoxValue(QString(300, u'p')));
        QVERIFY(roomInLastPage() >= 1024);
        test::DiskFiller filler(m_home->path());
        if (!boxHasRoom) {
            // Entries smaller than the theme's until one no longer fits.
            bool full = false;
            for (int fill = 0; fill < 1024 && !full; ++fill) {
                try {
                    box->put(u"f"_s + QString::number(fill), BoxValue(QString()));
                } catch (...) {
                    full = storageFullFolderOf(std::current_exception()).has_value();
                }
            }
            QVERIFY(full);
        }

        test::run(theme.setTheme(ui::ThemeMode::Dark));
        QVERIFY(theme.dark());
        const QString told = boxHasRoom ? ui::ThemeProvider::themeKeptChatNotText() : ui::ThemeProvider::themeNotKeptText();
        QCOMPARE(toasts, QStringList {told + u' ' + storageFullText(data)});
        // Kept: the chat screens take it for this run; not kept: they keep theirs.
        QCOMPARE(chatModes.size(), std::size_t(boxHasRoom ? 1 : 0));

        // The next start.
        filler.free();
        run.reset();
        auto next = home.newRun();
        const auto nextSession = next->start();
        QCOMPARE(nextSession->getTheme(), boxHasRoom ? std::optional(session::ThemeMode::Dark) : std::nullopt);
    }
};

#include "tst_full_data_folder.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char** argv)
{
    return ql::test::execOnPrivateTmpfs<QL_FILE_SCOPE::TestFullDataFolder>(QL_FILE_SCOPE::g_tmpfs, argc, argv);
}
