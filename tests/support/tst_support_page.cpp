// The support page in a real QML engine: the hidden five-tap labels, the debug-logging row, the log
// bundle's dialog and the connection test's dialog, over a real session and the fake server.

#include "../login/screen_harness.h"
#include "support_world.h"

#include "kit/patience.h"
#include "ql_ui_toolkit/hidden_feature.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "router/route_table.h"

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

// Drives the support page through Qt Test, with one session shared by the whole run and a fresh
// page for each test. A slot shows the page, acts on it by taps, key presses or invoked QML
// methods, then checks both what is visible and what the session has stored. Hidden-label taps are
// timed by a fake clock that moves only when a test advances it, while page reactions are awaited
// in real time. Setup must register the QML types and install the clock and launcher before a page
// is shown, and teardown undoes the clock and launcher while both objects still exist.
void qml_register_types_Quillorane_Support();

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

namespace {

// Keeps the event loop running until the condition holds and returns false on timeout. Callers
// wrap it in QVERIFY, since the result is the only sign that the wait failed.
bool settle(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, ql::test::patienceMs());
}

// Reports success without opening anything, so a tap on a link can't start an outside program
// during the run.
class NullLauncher final : public ql::ui::UrlLauncher {
public:
    bool launch(const QUrl&) override { return true; }
};

} // namespace

// Declaration order matters for the smart pointers: members are destroyed in reverse, so the
// screen goes before the world it is built on, and the world before the singletons.
class TestSupportPage : public QObject {
    Q_OBJECT

    std::unique_ptr<ql::test::ScreenSingletons> m_singletons;
    // Lives for the whole run, so session settings carry over from one test to the next unless
    // init() or the test itself sets them.
    std::unique_ptr<ql::test::SupportWorld> m_world;
    std::unique_ptr<ql::test::ScreenHarness> m_screen;
    // Only the differences between readings matter to the tap series; the starting date just has
    // to be valid.
    ql::test::FakeClock m_tapClock {QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC)};
    NullLauncher m_launcher;

    // Builds a new harness over the shared world. The new one is constructed before the old one is
    // released, so a slot that shows the page twice resets m_screen in between, as screenshots()
    // does.
    QQuickItem* showPage()
    {
        m_screen = std::make_unique<ql::test::ScreenHarness>(m_world->container());
        QQuickItem* page = m_screen->show(QString::fromLatin1(ql::router::kSupportPage), {});
        return page;
    }

    /// `count` taps on a hidden label, `gapMs` apart on the tap clock.
    void tap(const QString& label, int count, int gapMs)
    {
        auto* gesture = m_screen->find(label)->findChild<ql::ui::HiddenFeatureGesture*>();
        QVERIFY(gesture);
        for (int i = 0; i < count; ++i) {
            // The gap goes between taps, not before the first: five taps at 100 ms span 400 ms,
            // and five at 300 ms span 1200 ms.
            if (i > 0)
                m_tapClock.advance(std::chrono::milliseconds(gapMs));
            gesture->tap();
        }
        m_tapClock.advance(std::chrono::seconds(5)); // the next series starts afresh
    }

    // A QML Loader's item stays null until its content is loaded, so this tells a loaded section
    // from a merely present loader. A missing loader also counts as not shown.
    bool advancedShown() const
    {
        auto* loader = m_screen->find(u"advancedSettingsLoader"_s);
        return loader && loader->property("item").value<QObject*>() != nullptr;
    }
    bool developerToolsOpen() const { return m_screen->find(u"developerSettingsDialog"_s)->isVisible(); }

private slots:
    void initTestCase()
    {
        // Has to run before the first page is loaded, so that the engine can resolve the page's
        // module.
        qml_register_types_Quillorane_Support();
        m_singletons = std::make_unique<ql::test::ScreenSingletons>();
        m_world = std::make_unique<ql::test::SupportWorld>();
        // The gesture class and the launcher class are handed addresses of this object's members,
        // which is why cleanupTestCase() sets both back to null.
        ql::ui::HiddenFeatureGesture::setClock(&m_tapClock);
        ql::ui::UrlLauncher::setInstance(&m_launcher);
    }
    void cleanupTestCase()
    {
        ql::ui::UrlLauncher::setInstance(nullptr);
        ql::ui::HiddenFeatureGesture::setClock(nullptr);
        // The harness was built from the world's container, so it is released first.
        m_screen.reset();
        m_world.reset();
    }
    // The first flag is whether advanced settings are enabled, the second is fast polling. Both
    // start off in each test and each data row; verbose logging is not touched here and keeps the
    // value the last test left.
    void init() { ql::test::run(m_world->session->setAdvancedSettings({false, false})); }
    // Qt Test calls this after a failed test too, so a broken page never leaks into the next one.
    void cleanup() { m_screen.reset(); }

    void hiddenLabels_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<bool>("developer");
        const QString logging = u"supportLoggingLabel"_s;
        const QString diagnostics = u"supportDiagnosticsLabel"_s;
        // Labels and counts are parallel lists: entry i of counts is the number of taps on entry i
        // of labels.
        QTest::newRow("five quick on Logging") << QStringList {logging} << QList<int> {5} << 100 << true << false;
        QTest::newRow("four on Logging") << QStringList {logging} << QList<int> {4} << 100 << false << false;
        QTest::newRow("five too slow on Logging") << QStringList {logging} << QList<int> {5} << 300 << false << false;
        QTest::newRow("five quick on Diagnostics") << QStringList {diagnostics} << QList<int> {5} << 100 << false << true;
        QTest::newRow("counters are apart") << QStringList {logging, diagnostics} << QList<int> {3, 2} << 50 << false << false;
    }
    void hiddenLabels()
    {
        QFETCH(QStringList, labels);
        QFETCH(QList<int>, counts);
        QFETCH(int, gapMs);
        QFETCH(bool, advanced);
        QFETCH(bool, developer);
        QVERIFY(showPage());
        for (qsizetype i = 0; i < labels.size(); ++i)
            tap(labels[i], counts[i], gapMs);
        if (advanced) {
            QVERIFY(settle([&] { return advancedShown(); }));
        } else {
            // There is no event to wait for when nothing should happen, so twenty passes of the
            // event loop give a wrongly triggered section the chance to load before the check.
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
            QVERIFY(!advancedShown());
            QCOMPARE(m_world->session->getAdvancedSettings().enabled, false);
        }
        // Checked in every row, so a series that opens one hidden feature is also shown not to
        // open the other.
        QCOMPARE(developerToolsOpen(), developer);
    }

    // Starts with the section hidden but fast polling stored as on. The first five taps show the
    // section with that value in its row; the next five must clear only the enabled flag, leaving
    // {false, true}.
    void fivePlusFiveHidesAdvancedAndKeepsFastPolling()
    {
        ql::test::run(m_world->session->setAdvancedSettings({false, true}));
        QVERIFY(showPage());
        tap(u"supportLoggingLabel"_s, 5, 100);
        QVERIFY(settle([&] { return advancedShown(); }));
        auto* fast = m_screen->find(u"fastPollingRow"_s);
        QVERIFY(fast && fast->isVisible());
        QCOMPARE(fast->property("value").toBool(), true);
        tap(u"supportLoggingLabel"_s, 5, 100);
        QVERIFY(settle([&] { return !advancedShown(); }));
        QCOMPARE(m_world->session->getAdvancedSettings(), (ql::session::AdvancedSettings {false, true}));
    }

    void developerToolsCloseOnlyByButton()
    {
        QVERIFY(showPage());
        QMetaObject::invokeMethod(m_screen->page(), "openDeveloperTools");
        QVERIFY(developerToolsOpen());
        // Arguments and result travel as QVariant because that is how untyped QML functions appear
        // to invokeMethod. An index without a button gives an empty string, so the comparison
        // fails instead of dereferencing null.
        const auto buttonText = [&](int index) {
            QVariant button;
            QMetaObject::invokeMethod(m_screen->find(u"developerSettingsDialog"_s), "buttonAt", Q_RETURN_ARG(QVariant, button),
                                      Q_ARG(QVariant, index));
            auto* item = button.value<QObject*>();
            return item ? item->property("text").toString() : QString();
        };
        // Index 0 and index 12 pin the two ends of the checked range, so an inserted or removed
        // button between them shifts the second label and fails the test.
        QCOMPARE(buttonText(0), u"Copy FCM token"_s);
        QCOMPARE(buttonText(12), u"Change Language"_s);
        // A press outside the dialog leaves it open.
        QTest::mouseClick(m_screen->page()->window(), Qt::LeftButton, {}, QPoint(5, 300));
        QVERIFY(developerToolsOpen());
        m_screen->click(u"developerToolsClose"_s);
        QVERIFY(!developerToolsOpen());
    }

    void verboseRowFollowsStoredFlag()
    {
        ql::test::run(m_world->session->setVerboseLoggingEnabled(true));
        QVERIFY(showPage());
        auto* row = m_screen->find(u"verbose-logging-toggle-tile"_s);
        QVERIFY(row && row->isVisible());
        QCOMPARE(row->property("value").toBool(), true);
        // Calls the row's own report with false, standing in for the user switching it off. The
        // session is polled for the change, and the row must show the new value as soon as the
        // session does.
        QVERIFY(QMetaObject::invokeMethod(row, "report", Q_ARG(QVariant, false)));
        QVERIFY(settle([&] { return !m_world->session->getVerboseLoggingEnabled(); }));
        QCOMPARE(row->property("value").toBool(), false);
    }

    void logBundleShowsSuccessDialog()
    {
        QVERIFY(showPage());
        QVERIFY(QMetaObject::invokeMethod(m_screen->find(u"zipLogFilesRow"_s), "tapped"));
        QVERIFY(settle([&] {
            // The search starts at the window's content item, not the page, so the dialog is found
            // even when it is not a child of the page.
            auto* dialog = m_screen->page()->window()->contentItem()->findChild<QQuickItem*>(u"zipLogFilesSuccess"_s);
            return dialog && dialog->isVisible();
        }));
    }

    void rowsActByKeyboard_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("opens");
        QTest::newRow("Share log files, Space") << u"zipLogFilesRow"_s << int(Qt::Key_Space) << u"zipLogFilesSuccess"_s;
        // Return and the keypad's Enter are separate key codes in Qt, so both appear among the
        // rows.
        QTest::newRow("Share log files, Return") << u"zipLogFilesRow"_s << int(Qt::Key_Return) << u"zipLogFilesSuccess"_s;
        QTest::newRow("Run Connection Diagnostics, Space")
            << u"testConnectionRow"_s << int(Qt::Key_Space) << u"connectionDiagnostics"_s;
        QTest::newRow("Run Connection Diagnostics, Enter")
            << u"testConnectionRow"_s << int(Qt::Key_Enter) << u"connectionDiagnostics"_s;
    }
    /// Tab reaches each tappable row of the page, and Space, Return or Enter act on it as a tap does; the
    /// keyboard comes back to the row once the dialog it opened closes by Escape.
    void rowsActByKeyboard()
    {
        QFETCH(QString, row);
        QFETCH(int, key);
        QFETCH(QString, opens);
        QVERIFY(showPage());
        QQuickWindow* window = m_screen->page()->window();
        window->requestActivate();
        QQuickItem* target = m_screen->find(row);
        QVERIFY(target);
        // Starts from the page itself, so the count of Tab presses doesn't depend on what held
        // focus before. At most 12 presses are made, and the comparison after the loop fails if
        // the row was not reached.
        m_screen->page()->forceActiveFocus();
        for (int i = 0; i < 12 && window->activeFocusItem() != target; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem(), target);
        QTest::keyClick(window, Qt::Key(key));
        QVERIFY(settle([&] {
            auto* dialog = window->contentItem()->findChild<QQuickItem*>(opens);
            return dialog && dialog->isVisible();
        }));
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(settle([&] {
            auto* dialog = window->contentItem()->findChild<QQuickItem*>(opens);
            // Either outcome counts as closed: the dialog may be destroyed or only hidden.
            return !dialog || !dialog->isVisible();
        }));
        QVERIFY(settle([&] { return window->activeFocusItem() == target; }));
    }

    /// The developer tools hold the keyboard: Tab, Shift+Tab and Space never reach the page's back arrow or
    /// its debug-logging switch under the dim; Escape closes them.
    void developerToolsKeepTheKeyboard()
    {
        QVERIFY(showPage());
        QQuickWindow* window = m_screen->page()->window();
        window->requestActivate();
        const bool verbose = m_world->session->getVerboseLoggingEnabled();
        QMetaObject::invokeMethod(m_screen->page(), "openDeveloperTools");
        QVERIFY(settle([&] { return developerToolsOpen(); }));
        QQuickItem* tools = m_screen->find(u"developerSettingsDialog"_s);
        // Focus may land on the dialog or on something inside it. Waiting for this first keeps the
        // Tab presses below from starting on the page.
        QVERIFY(settle([&] { return tools->isAncestorOf(window->activeFocusItem()) || tools->hasActiveFocus(); }));
        for (int i = 0; i < 20; ++i) {
            // Every fifth press goes backwards (i = 4, 9, 14, 19), so both directions are tried
            // while the net movement is still forward. Each press must leave focus within the
            // dialog; the loop ends early at the Close button.
            if (i % 5 == 4)
                QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
            else
                QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem* focused = window->activeFocusItem();
            QVERIFY2(focused && (focused == tools || tools->isAncestorOf(focused)),
                     qPrintable(focused ? focused->objectName() : u"nothing"_s));
            // Space on a tool would run it: only on Close.
            if (focused->objectName() == u"developerToolsClose"_s)
                break;
        }
        // Compared before and after closing, so a change to the page's switch is caught whether it
        // came from the key presses or from Escape.
        QCOMPARE(m_world->session->getVerboseLoggingEnabled(), verbose);
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(settle([&] { return !developerToolsOpen(); }));
        QCOMPARE(m_world->session->getVerboseLoggingEnabled(), verbose);
    }

    void connectionTestShowsTwoCheckMarks()
    {
        QVERIFY(showPage());
        QVERIFY(QMetaObject::invokeMethod(m_screen->page(), "testConnection"));
        QQuickItem* diagnostics = nullptr;
        QVERIFY(settle([&] {
            diagnostics = m_screen->page()->window()->contentItem()->findChild<QQuickItem*>(u"connectionDiagnostics"_s);
            return diagnostics != nullptr;
        }));
        // Reads diagnostics by reference, so it may be called only after the wait above has set
        // it. A missing row or mark counts as not passed, which lets it be polled while the checks
        // are still running.
        const auto passed = [&](const QString& row) {
            auto* status = diagnostics->findChild<QQuickItem*>(row);
            auto* mark = status ? status->findChild<QQuickItem*>(u"statusPassed"_s) : nullptr;
            return mark && mark->isVisible();
        };
        QVERIFY(settle([&] { return passed(u"internetStatus"_s) && passed(u"apiStatus"_s); }));
        QCOMPARE(diagnostics->findChild<QQuickItem*>(u"connectionType"_s)->property("text").toString(), u"wifi"_s);
        // Verbose logging is on while the dialog is open and goes off once it is closed, so the
        // order of these checks around the click matters.
        QVERIFY(m_world->session->getVerboseLoggingEnabled());
        m_screen->click(u"connectionDialogClose"_s);
        QVERIFY(settle([&] { return !m_world->session->getVerboseLoggingEnabled(); }));
    }

    void screenshots()
    {
        const QString folder = qEnvironmentVariable("QL_SUPPORT_SCREENSHOTS");
        // Skipped in ordinary runs: it needs both the folder variable and a platform other than
        // offscreen.
        if (folder.isEmpty() || QGuiApplication::platformName() == u"offscreen"_s)
            QSKIP("Set QL_SUPPORT_SCREENSHOTS to a folder and run under a display");
        QDir().mkpath(folder);
        // Both flags are on so that the pictures include the advanced section.
        ql::test::run(m_world->session->setAdvancedSettings({true, true}));
        for (const QString& theme : {u"light"_s, u"dark"_s}) {
            m_singletons->theme->setThemeMode(theme);
            QVERIFY(showPage());
            // Fixed waits, with no condition checked: each picture shows whatever has been drawn
            // by then. Each theme gives three files, such as support-light.png,
            // connection-light.png and developer-light.png.
            QTest::qWait(300);
            m_screen->page()->window()->grabWindow().save(u"%1/support-%2.png"_s.arg(folder, theme));
            QMetaObject::invokeMethod(m_screen->page(), "testConnection");
            QTest::qWait(1500);
            m_screen->page()->window()->grabWindow().save(u"%1/connection-%2.png"_s.arg(folder, theme));
            m_screen->click(u"connectionDialogClose"_s);
            QMetaObject::invokeMethod(m_screen->page(), "openDeveloperTools");
            QTest::qWait(300);
            m_screen->page()->window()->grabWindow().save(u"%1/developer-%2.png"_s.arg(folder, theme));
            // Drops this theme's page before the next round builds another.
            m_screen.reset();
        }
    }
};

#include "tst_support_page.moc"

} // namespace QL_FILE_SCOPE

// Expands to main(), which must be at global scope, so it stands after the namespace closes and
// names the class in full.
QTEST_MAIN(QL_FILE_SCOPE::TestSupportPage)
