/*
 * Checks the host side of the program inside the test process: where the main window goes, which
 * windows a reopen brings back, the host's own user-defaults channel, the plug-in registration,
 * and the socket through which a second start reaches the first. Windows are real QWindows on
 * whatever platform Qt runs with, and focus and socket results are waited for with QL_TRY_COMPARE.
 * The single-instance tests hold both ends at once, two SingleInstance objects or one and a bare
 * socket, in a runtime folder of their own. That folder has to be set up before the first instance
 * and to outlive them.
 */
#include "channel_test_helpers.h"

#include "app_delegate.h"
#include "generated_plugins.h"
#include "kit/patience.h"
#include "kit/temp_home.h"
#include "main_app_window.h"
#include "ql_macos_permission_handler/plugin.h"
#include "ql_macos_userdefaults_standard/plugin.h"
#include "single_instance.h"
#include "user_defaults_channel.h"
#include "window_placement.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::channels;
using ql::host::AppDelegate;
using ql::test::invokeAndWait;

namespace {

/// A runtime folder of this user only, named in XDG_RUNTIME_DIR while it lives: the single-instance socket's home.
struct PrivateRuntimeDir {
    // Declare it before the SingleInstance objects of a test: locals are destroyed in reverse
    // order, so the folder goes after the sockets in it.
    PrivateRuntimeDir()
    {
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    }
    // Runs before the member folder is removed, so the variable does not name a deleted folder. It
    // is unset, not put back to an earlier value.
    ~PrivateRuntimeDir() { qunsetenv("XDG_RUNTIME_DIR"); }
    QTemporaryDir dir;
};

} // namespace

class TestHost : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    // The file is named but not created, so no managed values mix into these tests. The folder is
    // a member because the variable must stay valid through all test functions.
    void initTestCase() { qputenv("QUILLORANE_MANAGED_FILE", m_dir.filePath(u"managed.json"_s).toUtf8()); }

    void placement_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<std::optional<QRect>>("area");
        QTest::addColumn<QPoint>("origin");
        // Right-aligned with a margin of 20: x = 0 + 1440 - 1000 - 20 = 420, y = 25 + 20 = 45. The
        // frame's own position plays no part.
        QTest::newRow("1000x700 on (0,25) 1440x875")
            << QRect(0, 0, 1000, 700) << std::optional<QRect>(QRect(0, 25, 1440, 875)) << QPoint(420, 45);
        // The area's offset counts, as on a second screen: x = 1920 + 1280 - 400 - 20 = 2780, y =
        // 30 + 20 = 50.
        QTest::newRow("area not at the origin")
            << QRect(5, 5, 400, 300) << std::optional<QRect>(QRect(1920, 30, 1280, 1024)) << QPoint(2780, 50);
        // x = 1440 - 1500 - 20 = -80: the right margin is kept and the left side runs out of the
        // area.
        QTest::newRow("wider than the area: past the left edge")
            << QRect(0, 0, 1500, 700) << std::optional<QRect>(QRect(0, 25, 1440, 875)) << QPoint(-80, 45);
        // The height does not enter the sum, so the origin is that of the first row.
        QTest::newRow("taller than the area: nothing clamped")
            << QRect(0, 0, 1000, 2000) << std::optional<QRect>(QRect(0, 25, 1440, 875)) << QPoint(420, 45);
        QTest::newRow("no screen: kept") << QRect(33, 44, 1000, 700) << std::optional<QRect>() << QPoint(33, 44);
    }

    void placement()
    {
        QFETCH(QRect, frame);
        QFETCH(std::optional<QRect>, area);
        QFETCH(QPoint, origin);
        QCOMPARE(ql::host::mainWindowOrigin(frame, area), origin);
    }

    void keepsRunningWhenTheLastWindowCloses() { QVERIFY(!AppDelegate().applicationShouldTerminateAfterLastWindowClosed()); }

    void reopenWithAVisibleWindowChangesNothing()
    {
        QWindow shown;
        QWindow hidden;
        shown.show();
        // One visible window among hidden ones is enough to count as visible, and then the hidden
        // one must be left alone.
        const QList<QWindow*> windows {&shown, &hidden};
        QVERIFY(AppDelegate::hasVisibleWindows(windows));
        QVERIFY(AppDelegate().applicationShouldHandleReopen(windows, true));
        QVERIFY(!hidden.isVisible());
    }

    void reopenBringsEveryWindowBackInOrder()
    {
        QWindow first;
        QWindow second;
        // One window was shown and hidden again, the other never shown: both kinds have to come
        // back.
        first.show();
        first.hide();
        const QList<QWindow*> windows {&first, &second};
        QVERIFY(!AppDelegate::hasVisibleWindows(windows));
        QVERIFY(AppDelegate().applicationShouldHandleReopen(windows, false));
        QVERIFY(first.isVisible());
        QVERIFY(second.isVisible());
        // Each window is made active in turn: the last one ends up active.
        QL_TRY_COMPARE(QGuiApplication::focusWindow(), &second);
    }

    // A minimised window is no visible window: the reopen restores it (the second start's promise to show
    // the window).
    void reopenRestoresAMinimisedWindow()
    {
        QWindow window;
        window.show();
        window.setWindowStates(Qt::WindowMinimized);
        const QList<QWindow*> windows {&window};
        // Qt still reports a minimised window as isVisible(), so hasVisibleWindows() has to look
        // at the window state as well.
        QVERIFY(!AppDelegate::hasVisibleWindows(windows));
        QVERIFY(AppDelegate().applicationShouldHandleReopen(windows, false));
        QVERIFY(!(window.windowStates() & Qt::WindowMinimized));
        QVERIFY(window.isVisible());
        QVERIFY(AppDelegate::hasVisibleWindows(windows));
    }

    void reopenWithoutWindows() { QVERIFY(AppDelegate().applicationShouldHandleReopen({}, false)); }

    void applicationWindowsLeaveOutPopups()
    {
        QWindow window;
        QWindow popup;
        popup.setFlags(Qt::Popup);
        QWindow trayIcon; // as the tray icon's window on X11
        trayIcon.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        const QList<QWindow*> windows = AppDelegate::applicationWindows();
        // This window was never shown: the list must not be filtered by visibility, or a reopen
        // could not find the hidden windows it should bring back.
        QVERIFY(windows.contains(&window));
        QVERIFY(!windows.contains(&popup));
        QVERIFY(!windows.contains(&trayIcon));
    }

    void hostUserDefaultsChannel_data()
    {
        QTest::addColumn<QByteArray>("userFile");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("kind");
        QTest::addColumn<EncodableValue>("result");
        // The keys come as b, a, n, as in the file and not sorted. A plain string is printed
        // without quotes, a list as indented JSON.
        QTest::newRow("lines in the store's order, containers over several lines")
            << QByteArray("{\"b\": \"x\", \"a\": [1, 2], \"n\": 5}") << u"getStandardUserDefaultsString"_s
            << int(MethodResponse::Kind::Success) << EncodableValue(u"b: x\na: [\n    1,\n    2\n]\nn: 5"_s);
        // An empty column means that no file is written at all: the store meets a missing file,
        // and the channel answers with an error instead of an empty string.
        QTest::newRow("empty store") << QByteArray() << u"getStandardUserDefaultsString"_s << int(MethodResponse::Kind::Error)
                                     << EncodableValue();
        QTest::newRow("other method") << QByteArray("{\"a\": 1}") << u"getUserDefaults"_s
                                      << int(MethodResponse::Kind::NotImplemented) << EncodableValue();
    }

    void hostUserDefaultsChannel()
    {
        QFETCH(QByteArray, userFile);
        QFETCH(QString, method);
        QFETCH(int, kind);
        QFETCH(EncodableValue, result);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"user_defaults.json"_s);
        if (!userFile.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(userFile);
        }
        BinaryMessenger messenger;
        // The second path names a file that is never created, so the result depends on the user
        // file alone.
        ql::host::installUserDefaultsChannel(&messenger, ql::plugins::UserDefaultsStore(path, dir.filePath(u"none.json"_s)));
        // The call carries an argument although no expected answer depends on it: the method must
        // work with one present.
        const auto response = invokeAndWait(messenger, u"quillorane/userdefaults"_s, method, EncodableValue(true));
        QVERIFY(response);
        QCOMPARE(int(response->kind), kind);
        // Holds for each row: where the call fails or is not implemented, the expected result is
        // the null value.
        QVERIFY(response->result == result);
        if (response->kind == MethodResponse::Kind::Error) {
            QCOMPARE(response->code, u"UNAVAILABLE"_s);
            QCOMPARE(response->message, std::optional<QString>(u"User Defaults String not available"_s));
            QVERIFY(response->details.isNull());
        }
    }

    void registersThePluginsInTheFixedOrder()
    {
        BinaryMessenger messenger;
        PluginRegistry registry(&messenger);
        ql::host::RegisterGeneratedPlugins(registry);
        const QStringList keys = registry.keys();
        // A plug-in added to or taken from the registration changes this number, and the one in
        // setUpPlacesTheWindowAndOpensTheChannels(). The two positions below move if something is
        // put in before them.
        QCOMPARE(keys.size(), 38);
        QCOMPARE(keys.at(4), u"QlMacosPermissionHandlerPlugin"_s);
        QCOMPARE(keys.at(5), u"QlMacosUserdefaultsStandardPlugin"_s);
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        // A key in the registry says just that a registrar was handed out. These two lines show
        // that the plug-ins also installed their handlers.
        QVERIFY(messenger.hasMessageHandler(ql::plugins::permissionChannelName()));
        QVERIFY(messenger.hasMessageHandler(ql::plugins::userDefaultsChannelName()));
    }

    void setUpPlacesTheWindowAndOpensTheChannels()
    {
        ql::test::TempHome home;
        QWindow window;
        window.resize(300, 200);
        BinaryMessenger messenger;
        PluginRegistry registry(&messenger);
        // One call does the placing, registers the plug-ins and opens the host's own channel; the
        // checks below take these one by one.
        ql::host::setUpMainWindow(window, registry);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // QRect::right() is the last column inside, x + width - 1, hence the + 1. With an area
        // 1440 wide from 0 that gives 1439 + 1 - 300 - 20 = 1120.
        QCOMPARE(window.framePosition(), QPoint(area.right() + 1 - 300 - 20, area.top() + 20));
        QCOMPARE(window.size(), QSize(300, 200));
        QVERIFY(messenger.hasMessageHandler(u"quillorane/userdefaults"_s));
        QCOMPARE(registry.keys().size(), 38);
    }

    void secondStartForwardsAReopen()
    {
        const PrivateRuntimeDir runtime;
        ql::host::SingleInstance first;
        QVERIFY(first.becomePrimary());
        QSignalSpy reopened(&first, &ql::host::SingleInstance::reopenRequested);

        ql::host::SingleInstance second;
        // The first instance is alive and holds the socket, so the second must not become primary.
        // It is then the one that forwards.
        QVERIFY(!second.becomePrimary());
        QVERIFY(second.forwardReopen());
        // The request crosses a socket and is read in this thread's event loop, so the signal may
        // come after forwardReopen() has returned.
        QL_TRY_COMPARE(reopened.count(), 1);
    }

    // A link travels as a message of its own and asks for no reopen; what cannot be one line of a
    // bounded length is not sent.
    void secondStartForwardsALink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("forwarded");
        QTest::newRow("organisation code") << u"qlmobile://x?companycode=DEMO"_s << true;
        // Compared below with the text as sent: the percent codes and the plus sign must not be
        // decoded, and the plain é must survive as well.
        QTest::newRow("non-ASCII and encoded") << u"qlmobile://x?companycode=%C3%89cole+1&n=\u00e9"_s << true;
        QTest::newRow("longest") << (u"qlmobile://x?a="_s + QString(ql::host::SingleInstance::kMaxLinkBytes - 15, u'b')) << true;
        QTest::newRow("too long") << (u"qlmobile://x?a="_s + QString(ql::host::SingleInstance::kMaxLinkBytes - 14, u'b'))
                                  << false;
        // Messages are lines: sent as it is, this link would end at the break and the rest would
        // read as a reopen request.
        QTest::newRow("line break") << u"qlmobile://x?a=1\nreopen"_s << false;
        QTest::newRow("carriage return") << u"qlmobile://x?a=1\r"_s << false;
    }
    void secondStartForwardsALink()
    {
        QFETCH(QString, link);
        QFETCH(bool, forwarded);
        const PrivateRuntimeDir runtime;
        ql::host::SingleInstance first;
        QVERIFY(first.becomePrimary());
        QSignalSpy reopened(&first, &ql::host::SingleInstance::reopenRequested);
        QSignalSpy links(&first, &ql::host::SingleInstance::linkReceived);

        ql::host::SingleInstance second;
        QVERIFY(!second.becomePrimary());
        QCOMPARE(second.forwardLink(link), forwarded);
        if (forwarded) {
            QL_TRY_COMPARE(links.count(), 1);
            QCOMPARE(links.at(0).at(0).toString(), link);
        }
        QVERIFY(second.forwardReopen()); // the connection after it is still served
        QL_TRY_COMPARE(reopened.count(), 1);
        // Counted after the later reopen has arrived, so a link that should not have been sent, or
        // was delivered twice, has had time to show up.
        QCOMPARE(links.count(), forwarded ? 1 : 0);
    }

    // A peer that sends a line longer than any message is cut off without a signal.
    void overlongLineIsCutOff()
    {
        const PrivateRuntimeDir runtime;
        ql::host::SingleInstance first;
        QVERIFY(first.becomePrimary());
        QSignalSpy links(&first, &ql::host::SingleInstance::linkReceived);
        QLocalSocket peer;
        peer.connectToServer(ql::host::SingleInstance::socketPath());
        QVERIFY(peer.waitForConnected(5000));
        // Written through a bare socket, because forwardLink() refuses such a length itself and
        // the receiving end would never see it.
        peer.write("link " + QByteArray(ql::host::SingleInstance::kMaxLinkBytes + 10, 'a') + "\n");
        // The cut is seen from the peer's side as a closed connection. By then the line has been
        // dealt with, so the count below is final.
        QL_TRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(links.count(), 0);
    }
};

#include "tst_host.moc"

} // namespace QL_FILE_SCOPE

// QWindow and QScreen need a GUI application, so this test runs with a platform plug-in, unlike
// the channel tests.
QTEST_MAIN(QL_FILE_SCOPE::TestHost)
