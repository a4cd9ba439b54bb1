// The location dialog in a real QML engine (offscreen window) under the position facade: its texts and
// keys, "Open settings" keeping it open, and one more attempt only after a press that opened the settings.

#include "core/location/ql_location.h"
#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "kit/qml_test_theme.h"
#include "kit/task_outcome.h"
#include "platform/geolocation/fake_geolocation.h"
#include "ql_ui_toolkit/theme_providers.h"
#include "ui/location/location_dialog.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// These declarations must stay at global scope, because inside the namespace below they would name
// other functions and the calls in initTestCase() would not link.
void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Location();

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::location;
using ql::test::observe;
using ql::test::spinUntil;

// Each test gets its own engine, window, position fake and container from init(), starts a request
// through the facade and then works the dialog by object name.
class TestLocationDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<ql::test::QmlTestTheme> m_texts;

    // Members are destroyed in reverse order, so the container goes before the window and the
    // window before the engine, as in cleanup(). Keep this order when adding members.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Shared with the container through an override, so a test can change the answers and read the
    // counters of the very object the facade asks.
    std::shared_ptr<ql::platform::FakeGeolocation> m_geo;
    std::unique_ptr<ql::ProviderContainer> m_container;

    /// The open dialog (the popup object), once it is shown.
    QObject* dialog() const { return m_window->contentItem()->findChild<QObject*>(u"location-enable-prompt-dialog"_s); }

    // Gives null both when no dialog is shown and when it has no such part, so wait for the dialog
    // before using the result directly.
    QObject* dialogPart(const QString& name) const
    {
        QObject* popup = dialog();
        return popup ? popup->findChild<QObject*>(name) : nullptr;
    }

    // Invokes the button's signal by name, so no mouse event or item position is involved. A
    // failed check returns from this helper only, and the calling test runs on.
    void press(const QString& name)
    {
        QObject* button = dialogPart(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    }

private slots:
    // The types are registered before init() creates the first engine, so that QML loaded later
    // can find them.
    void initTestCase()
    {
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_Location();
        m_texts = std::make_unique<ql::test::QmlTestTheme>(true);
    }

    void init()
    {
        m_engine = std::make_unique<QQmlEngine>();
        ql::configureQmlEngine(*m_engine);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(800, 600);
        m_window->show();
        m_geo = std::make_shared<ql::platform::FakeGeolocation>();
        m_geo->servicesEnabled = false; // no position: the dialog is shown
        // The presenter gets plain pointers to the engine and the content item, so both must exist
        // before the container is used and outlive it.
        m_container = std::make_unique<ql::ProviderContainer>(std::vector<ql::Override> {
            ql::platform::geolocationPlatformProvider.overrideWithValue(m_geo),
            locationDialogPresenterProvider.overrideWith(
                [this](ql::Ref& ref) { return qmlLocationDialogPresenter(ref, m_engine.get(), m_window->contentItem()); }),
        });
    }

    // The container goes first because its presenter points into the window and the engine. m_geo
    // stays until the next init() replaces it.
    void cleanup()
    {
        m_container.reset();
        m_window.reset();
        m_engine.reset();
    }

    void textsAndKeys()
    {
        // Observed instead of awaited: the request ends only after the dialog closes, and the test
        // itself has to close it.
        const auto outcome = observe(m_container->read(qlLocationProvider)->requestCurrentLatLongWithManualPermissionPrompt());
        QVERIFY(spinUntil([this] { return dialog() && dialog()->property("opened").toBool(); }));
        QCOMPARE(dialog()->property("dismissible").toBool(), true); // a press outside closes it
        QCOMPARE(dialogPart(u"close-location-dialog"_s)->property("text").toString(), u"Close"_s);
        QCOMPARE(dialogPart(u"open-device-location-settings"_s)->property("text").toString(), u"Open settings"_s);
        QCOMPARE(dialogPart(u"locationDialogBody"_s)->property("text").toString(),
                 u"Failed to get device location, please ensure location permissions are granted from your device "
                 "settings and retry."_s);
        // Closing lets the pending request finish before cleanup() destroys what it uses.
        QVERIFY(QMetaObject::invokeMethod(dialog(), "close"));
        QVERIFY(spinUntil([&] { return outcome->done; }));
    }

    // Each row: the presses before closing, whether the settings open, and how many attempts are made.
    void pressesAndAttempts_data()
    {
        QTest::addColumn<int>("settingsPresses");
        QTest::addColumn<bool>("settingsOpen");
        QTest::addColumn<int>("attempts");
        QTest::newRow("open settings, then close: one more attempt") << 1 << true << 2;
        QTest::newRow("close alone: none") << 0 << true << 1;
        QTest::newRow("settings could not be opened: none") << 1 << false << 1;
    }

    void pressesAndAttempts()
    {
        QFETCH(int, settingsPresses);
        QFETCH(bool, settingsOpen);
        QFETCH(int, attempts);
        // The fake's answer to a request to open the settings. It must be set before the press.
        m_geo->settingsOpen = settingsOpen;
        const auto outcome = observe(m_container->read(qlLocationProvider)->requestCurrentLatLongWithManualPermissionPrompt());
        QVERIFY(spinUntil([this] { return dialog() && dialog()->property("opened").toBool(); }));
        for (int i = 0; i < settingsPresses; ++i)
            press(u"open-device-location-settings"_s);
        // Lets events queued by the press run first, so that a close they caused would be seen by
        // the next check.
        QCoreApplication::processEvents();
        QVERIFY(dialog()->property("opened").toBool()); // the settings press keeps it open
        // The request is counted even in the row where the settings fail to open.
        QCOMPARE(m_geo->settingsRequests, settingsPresses);
        press(u"close-location-dialog"_s);
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->failure);
        // The outer value is set because the request ended without a failure. The inner one is
        // empty because services stay off on every attempt.
        QVERIFY(!*outcome->value);
        // Counts attempts, since each one checks the services and stops there. With one successful
        // settings press, the first check leads to the dialog and the second follows its closing,
        // giving 2.
        QCOMPARE(m_geo->serviceChecks, attempts);
    }
};

#include "tst_location_dialog.moc"

} // namespace QL_FILE_SCOPE

// The window needs a GUI application, which the guiless main would not create.
QTEST_MAIN(QL_FILE_SCOPE::TestLocationDialog)
