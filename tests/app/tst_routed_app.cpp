#include "../home/home_page_fixture.h"
#include "kernel/qml_setup.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_ui_toolkit/action_notice.h"
#include "ql_ui_toolkit/toast.h"
#include "router/app_router.h"
#include "ui/mobile/alert/forms/message_form_requests.h"
#include "ui/mobile/home/home_navigation.h"
#include "ui/mobile/safety/safety_dialogs.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <optional>

void qml_register_types_Quillorane_Shell();
void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_Safety();
void qml_register_types_Quillorane_Home();
void qml_register_types_Quillorane_AlertForms();
void qml_register_types_Quillorane_Login();
void qml_register_types_Quillorane_Startup();

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::test::firstNamed;

/// The routed app (`RoutedApp.qml`) in a real engine, offscreen, over a signed-out run whose first page is
/// the organisation-code page: the hosts the first page does not show (safety dialogs, action notices,
/// message bars) are made at their first use, and what was asked before that shows as it did.
class TestRoutedApp : public QObject {
    Q_OBJECT

    // English texts and the theme, before every engine.
    ql::test::QmlTestTheme m_texts {false};
    std::unique_ptr<ql::test::HomeRun> m_run;
    std::unique_ptr<ql::home::HomeNavigation> m_navigation;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Asked for when the shell says the safety dialogs are hosted, that is while it is still being made.
    std::function<void()> m_whileStarting;
    QMetaObject::Connection m_starting;

    void start()
    {
        m_run = std::make_unique<ql::test::HomeRun>();
        m_navigation = std::make_unique<ql::home::HomeNavigation>(m_run->container());
        ql::home::HomeNavigation::setInstance(m_navigation.get());
        ql::setQmlProviderContainer(&m_run->container());
        ql::router::AppRouter::setInstance(m_run->router.get());
        m_run->showStack({u"/companyCode"_s});

        m_engine = std::make_unique<QQmlEngine>();
        ql::configureQmlEngine(*m_engine);
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport Quillorane.Shell\n"
                          "Window { width: 440; height: 850; visible: true\n"
                          "RoutedApp { objectName: \"routedApp\"; anchors.fill: parent } }",
                          QUrl(u"qrc:/tst_routed_app/Harness.qml"_s));
        auto& safety = ql::safety::SafetyDialogHost::instance();
        m_starting = connect(&safety, &ql::safety::SafetyDialogHost::attachedChanged, this, [this, &safety] {
            if (safety.attached() && m_whileStarting)
                std::exchange(m_whileStarting, nullptr)();
        });
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), ql::test::patienceMs()));
        QL_TRY_VERIFY(firstNamed(m_window->contentItem(), u"companyCodePage"_s));
    }

    QQuickItem* named(const QString& name) { return firstNamed(m_window->contentItem(), name); }

    QQuickItem* barHost() { return named(u"messageBarHost"_s); }

    static QStringList barTexts(QQuickItem* host)
    {
        QStringList texts;
        for (const QVariant& bar : host->property("bars").toList())
            texts.append(bar.value<QObject*>()->property("text").toString());
        return texts;
    }
    static QStringList waitingTexts(QQuickItem* host)
    {
        QStringList texts;
        for (const QVariant& entry : host->property("waiting").toList())
            texts.append(entry.toMap().value(u"text"_s).toString());
        return texts;
    }

    /// Builds an undo bar with QLFlushbar and shows it, as an answer form does.
    QObject* showUndoBar(const QString& text)
    {
        QQmlComponent probe(m_engine.get());
        probe.setData(
            "import QtQml\nimport Quillorane.UiToolkit\nQtObject {\n"
            "function show(text) { return QLFlushbar.undoFlushbar(text, \"#3355aa\", function () {}, \"#ffeeaa\").show() } }",
            QUrl(u"qrc:/tst_routed_app/Flushbar.qml"_s));
        QObject* made = probe.create();
        if (!made) {
            qWarning().noquote() << probe.errorString();
            return nullptr;
        }
        made->setParent(m_window.get());
        QVariant bar;
        QMetaObject::invokeMethod(made, "show", Q_RETURN_ARG(QVariant, bar), Q_ARG(QVariant, text));
        return bar.value<QObject*>();
    }

    /// Asks for a safety dialog; its answer lands in `answer`.
    static void askSafety(const QString& title, std::shared_ptr<std::optional<bool>> answer)
    {
        ql::safety::SafetyDialogHost::instance().request(title, u"Check in again?"_s, u"Cancel"_s, u"Retry"_s,
                                                         [answer](bool accepted) { *answer = accepted; });
    }

    QList<QQuickItem*> safetyDialogs()
    {
        QList<QQuickItem*> found;
        ql::test::collectNamed(m_window->contentItem(), u"safetyDialog"_s, found);
        return found;
    }

private slots:
    void cleanup()
    {
        disconnect(m_starting);
        m_whileStarting = nullptr;
        m_window.reset();
        m_engine.reset();
        ql::router::AppRouter::setInstance(nullptr);
        ql::home::HomeNavigation::setInstance(nullptr);
        ql::setQmlProviderContainer(nullptr);
        m_navigation.reset();
        m_run.reset();
    }

    /// The first page shows without the hosts; the shell listens in their place from its start, and the
    /// safety dialogs are no longer hosted once it is gone.
    void firstPageWithoutTheHosts()
    {
        auto& safety = ql::safety::SafetyDialogHost::instance();
        QVERIFY(!safety.attached());
        // Before the shell a request is answered (false) without a dialog.
        auto early = std::make_shared<std::optional<bool>>();
        askSafety(u"Before"_s, early);
        QL_TRY_COMPARE(*early, std::optional<bool>(false));

        start();
        QVERIFY(!named(u"safetyDialogLayer"_s));
        QVERIFY(!named(u"actionNoticeHost"_s));
        QVERIFY(!barHost());
        QVERIFY(safety.attached());
        QVERIFY(ql::ui::Toast::instance().hasHost());

        m_window.reset();
        QVERIFY(!safety.attached());
    }

    /// Toasts and undo bars asked for before the bar host exists show in the order asked for: the host made by
    /// the first takes every one after it, a repeat of a waiting toast is dropped, and a toast waits while an
    /// undo bar stands.
    void barsBeforeTheHostKeepTheirOrder_data()
    {
        QTest::addColumn<bool>("whileStarting");
        QTest::newRow("after the first frame") << false;
        QTest::newRow("while the shell is made") << true;
    }
    void barsBeforeTheHostKeepTheirOrder()
    {
        QFETCH(bool, whileStarting);
        auto& toast = ql::ui::Toast::instance();
        const auto ask = [this, &toast] {
            toast.show(u"Saved"_s, ql::ui::ToastType::Status);
            QVERIFY(showUndoBar(u"Sending response (Yes)"_s));
            toast.show(u"Could not send"_s, ql::ui::ToastType::Error);
            toast.show(u"Saved"_s, ql::ui::ToastType::Status);
        };
        if (whileStarting)
            m_whileStarting = ask;
        start();
        if (!whileStarting) {
            QVERIFY(!barHost());
            ask();
        }
        QQuickItem* host = barHost();
        QVERIFY(host);
        // Over every page, dialog and sheet.
        QVERIFY(host->parentItem() && host->parentItem()->inherits("QQuickOverlay"));
        QCOMPARE(host->width(), m_window->width());
        QCOMPARE(barTexts(host), (QStringList {u"Saved"_s, u"Sending response (Yes)"_s}));
        QCOMPARE(waitingTexts(host), QStringList {u"Could not send"_s});

        // The waiting toast shows once the first and the undo bar are gone.
        for (const QVariant& bar : host->property("bars").toList())
            QVERIFY(QMetaObject::invokeMethod(bar.value<QObject*>(), "dismiss"));
        QL_TRY_COMPARE(barTexts(host), QStringList {u"Could not send"_s});
        QVERIFY(waitingTexts(host).isEmpty());
        // One host: a later toast goes to it.
        toast.show(u"Later"_s);
        QCOMPARE(waitingTexts(host), QStringList {u"Later"_s});
        QList<QQuickItem*> hosts;
        ql::test::collectNamed(m_window->contentItem(), u"messageBarHost"_s, hosts);
        QCOMPARE(hosts.size(), 1);
    }

    /// Safety dialogs asked for before the layer exists, also while the shell is still being made, show, and
    /// each answer goes to its own request.
    void safetyDialogsBeforeTheLayer_data()
    {
        QTest::addColumn<bool>("whileStarting");
        QTest::newRow("after the first frame") << false;
        QTest::newRow("while the shell is made") << true;
    }
    void safetyDialogsBeforeTheLayer()
    {
        QFETCH(bool, whileStarting);
        auto first = std::make_shared<std::optional<bool>>();
        auto second = std::make_shared<std::optional<bool>>();
        if (whileStarting)
            m_whileStarting = [first] { askSafety(u"First"_s, first); };
        start();
        if (!whileStarting) {
            QVERIFY(!named(u"safetyDialogLayer"_s));
            askSafety(u"First"_s, first);
        }
        QL_TRY_COMPARE(safetyDialogs().size(), 1);
        QVERIFY(named(u"safetyDialogLayer"_s));
        QCOMPARE(safetyDialogs().first()->property("titleText").toString(), u"First"_s);
        QVERIFY(!first->has_value());

        askSafety(u"Second"_s, second);
        QL_TRY_COMPARE(safetyDialogs().size(), 2);
        QList<QQuickItem*> layers;
        ql::test::collectNamed(m_window->contentItem(), u"safetyDialogLayer"_s, layers);
        QCOMPARE(layers.size(), 1);

        QQuickItem* secondDialog = nullptr;
        QQuickItem* firstDialog = nullptr;
        for (QQuickItem* dialog : safetyDialogs())
            (dialog->property("titleText").toString() == u"Second"_s ? secondDialog : firstDialog) = dialog;
        QVERIFY(firstDialog && secondDialog);
        QJSValue retry = firstDialog->property("primaryAction").value<QJSValue>();
        QVERIFY(retry.isCallable());
        retry.call();
        QL_TRY_COMPARE(*first, std::optional<bool>(true));
        QVERIFY(!second->has_value());
        QVERIFY(QMetaObject::invokeMethod(secondDialog, "closeRequested"));
        QL_TRY_COMPARE(*second, std::optional<bool>(false));
        QL_TRY_VERIFY(safetyDialogs().isEmpty());
    }

    /// A sign-out closes the safety dialogs it finds shown (the duress-code warning of the safety settings,
    /// a check-in's retry), each answered as closed, as the app shell joins them: the interceptor's
    /// logged-out flag, which every sign-out raises. A dialog asked for afterwards shows as before.
    void safetyDialogsCloseWithASignOut()
    {
        start();
        const auto interceptor = m_run->container().read(ql::rest::qlInterceptorProvider);
        const QMetaObject::Connection joined = ql::safety::dismissSafetyDialogsOnSignOut(*interceptor);
        auto duress = std::make_shared<std::optional<bool>>();
        auto retry = std::make_shared<std::optional<bool>>();
        ql::safety::SafetyDialogHost::instance().request(QString(), u"Please create a Duress Code"_s, QString(), u"OK"_s,
                                                         [duress](bool accepted) { *duress = accepted; });
        askSafety(u"Check-in"_s, retry);
        QL_TRY_COMPARE(safetyDialogs().size(), 2);

        interceptor->loggedOutNotifier().setValue(true);
        QL_TRY_VERIFY(safetyDialogs().isEmpty());
        QCOMPARE(*duress, std::optional<bool>(false));
        QCOMPARE(*retry, std::optional<bool>(false));
        QVERIFY(named(u"companyCodePage"_s));

        auto later = std::make_shared<std::optional<bool>>();
        askSafety(u"Later"_s, later);
        QL_TRY_COMPARE(safetyDialogs().size(), 1);
        QVERIFY(!later->has_value());
        disconnect(joined);
    }

    /// A notice told before its host exists shows with its texts; the next goes to the same host.
    void actionNoticesBeforeTheHost()
    {
        start();
        QVERIFY(!named(u"actionNoticeHost"_s));
        ql::ui::ActionNotice::instance().tell(u"No application opened the link."_s, u"mailto:desk@example.org"_s);
        QL_TRY_VERIFY(named(u"actionNotice"_s));
        QVERIFY(named(u"actionNoticeHost"_s));
        QCOMPARE(ql::test::namedText(m_window->contentItem(), u"actionNoticeMessage"_s), u"No application opened the link."_s);
        QCOMPARE(ql::test::namedText(m_window->contentItem(), u"actionNoticeCopyText"_s), u"mailto:desk@example.org"_s);

        ql::ui::ActionNotice::instance().tell(u"No sound output."_s);
        QList<QQuickItem*> notices;
        QL_TRY_VERIFY(
            (notices.clear(), ql::test::collectNamed(m_window->contentItem(), u"actionNotice"_s, notices), notices.size() == 2));
        QList<QQuickItem*> hosts;
        ql::test::collectNamed(m_window->contentItem(), u"actionNoticeHost"_s, hosts);
        QCOMPARE(hosts.size(), 1);
    }

    /// A page that closes gives the keyboard back to the control that opened it: the duress-code pages,
    /// opened from their row by the keyboard and closed by themselves once the code is confirmed, leave
    /// that row (now "Clear Duress Code") with the keyboard, so the next Tab goes on from it.
    void aClosedPageGivesTheKeyboardBack()
    {
        start();
        m_run->signIn();
        ql::rest::QLAccountSafetySettings account;
        account.useEscortline = true;
        ql::rest::QLOrganizationSettingsDto settings = ql::test::safetySettings(true, false);
        settings.organizationSafetySetting->accountSafetySettings = {account};
        m_run->setOrgSettings(settings);
        m_run->showStack({u"/safetySetting"_s});
        QQuickItem* stack = named(u"appStack"_s);
        QVERIFY(stack);
        const auto top = [stack] { return stack->property("currentItem").value<QQuickItem*>(); };
        QL_TRY_VERIFY(top() && top()->objectName() == u"SafetySettingPage"_s && !stack->property("busy").toBool());
        QQuickItem* row = firstNamed(top(), u"duressCodeTap"_s);
        QVERIFY(row && row->isVisible());
        QCOMPARE(ql::test::namedText(top(), u"duressCodeLabel"_s), u"Duress Code"_s);
        row->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        for (int visit = 0; visit < 2; ++visit) {
            QL_TRY_VERIFY(m_run->stack().size() == 2 + visit && top()->objectName() == u"SafetySettingDuressCodePage"_s
                          && !stack->property("busy").toBool());
            QQuickItem* entry = firstNamed(top(), u"pinInput"_s);
            QVERIFY(entry);
            QL_TRY_VERIFY(entry->hasActiveFocus());
            for (const QChar digit : u"4321"_s)
                QTest::keyClick(m_window.get(), Qt::Key(Qt::Key_0 + digit.digitValue()));
        }
        QL_TRY_COMPARE(m_run->stack(), QStringList {u"/safetySetting"_s});
        QL_TRY_VERIFY(!stack->property("busy").toBool());
        QL_TRY_COMPARE(ql::test::namedText(top(), u"duressCodeLabel"_s), u"Clear Duress Code"_s);
        QL_TRY_COMPARE(m_window->activeFocusItem(), row);
    }

    void dialogsOfTheWindowAndAPageInFront_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("new-message form") << u"createMessageDialog"_s;
        QTest::newRow("safety dialog") << u"safetyDialog"_s;
    }
    /// The shell's new-message form belongs to the page in front when it was asked for, and so does a safety
    /// dialog, made at the window's root: a page that comes in front of that one hides it (unanswered), and
    /// it shows again when the member goes back.
    void dialogsOfTheWindowAndAPageInFront()
    {
        QFETCH(QString, dialog);
        start();
        m_run->signIn();
        m_run->setOrgSettings(ql::test::safetySettings(true, false));
        m_run->showStack({u"/safetySetting"_s});
        QQuickItem* stack = named(u"appStack"_s);
        QVERIFY(stack);
        const auto top = [stack] { return stack->property("currentItem").value<QQuickItem*>(); };
        QL_TRY_VERIFY(top() && top()->objectName() == u"SafetySettingPage"_s && !stack->property("busy").toBool());
        auto answer = std::make_shared<std::optional<bool>>();
        if (dialog == u"createMessageDialog"_s)
            emit ql::alerts::MessageFormRequests::instance().createMessageFormRequested();
        else
            askSafety(u"Check-in"_s, answer);
        QL_TRY_VERIFY(named(dialog) && named(dialog)->isVisible());
        const QPointer<QQuickItem> shown = named(dialog);

        ql::test::run(m_run->router->push(u"/safetySetting/create_duress_code"_s));
        QL_TRY_VERIFY(top()->objectName() == u"SafetySettingDuressCodePage"_s && !stack->property("busy").toBool());
        QL_TRY_VERIFY(shown && !shown->isVisible());
        QVERIFY(shown);
        QVERIFY(!answer->has_value());

        ql::test::run(m_run->router->pop());
        QL_TRY_VERIFY(top()->objectName() == u"SafetySettingPage"_s && !stack->property("busy").toBool());
        QL_TRY_VERIFY(shown && shown->isVisible());
        QCOMPARE(named(dialog), shown.data());
        QVERIFY(!answer->has_value());
    }

    void keyboardAfterASafetyDialog_data()
    {
        QTest::addColumn<bool>("fromAControl");
        QTest::newRow("opened by itself") << false;
        QTest::newRow("opened from a row") << true;
    }
    /// A safety dialog closed by the keyboard leaves the keyboard on the control that had it when the dialog
    /// opened, or, when nothing had it (the dialogs that follow a sign-in), on the page's first control.
    void keyboardAfterASafetyDialog()
    {
        QFETCH(bool, fromAControl);
        start();
        m_run->signIn();
        m_run->setOrgSettings(ql::test::safetySettings(true, false));
        m_run->showStack({u"/safetySetting"_s});
        QQuickItem* stack = named(u"appStack"_s);
        QVERIFY(stack);
        const auto top = [stack] { return stack->property("currentItem").value<QQuickItem*>(); };
        QL_TRY_VERIFY(top() && top()->objectName() == u"SafetySettingPage"_s && !stack->property("busy").toBool());
        QQuickItem* row = firstNamed(top(), u"phoneCountryTap"_s);
        QVERIFY(row);
        if (fromAControl)
            row->forceActiveFocus(Qt::TabFocusReason);
        else
            QVERIFY(!m_window->activeFocusItem() || !top()->isAncestorOf(m_window->activeFocusItem()));
        auto answer = std::make_shared<std::optional<bool>>();
        ql::safety::SafetyDialogHost::instance().request(QString(), u"Please set your current location"_s, QString(), u"OK"_s,
                                                         [answer](bool accepted) { *answer = accepted; });
        QL_TRY_COMPARE(safetyDialogs().size(), 1);
        QL_TRY_VERIFY(safetyDialogs().first()->hasActiveFocus()
                      || safetyDialogs().first()->isAncestorOf(m_window->activeFocusItem()));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QL_TRY_COMPARE(*answer, std::optional<bool>(true));
        QL_TRY_VERIFY(safetyDialogs().isEmpty());
        QQuickItem* expected = row;
        if (!fromAControl) {
            expected = top()->nextItemInFocusChain(true);
            QVERIFY(expected && top()->isAncestorOf(expected));
        }
        QL_TRY_COMPARE(m_window->activeFocusItem(), expected);
    }

    /// The country page, opened by the keyboard from a country row of the safety settings and closed,
    /// gives the keyboard back to that row.
    void keyboardAfterTheCountryPage()
    {
        start();
        m_run->signIn();
        m_run->setOrgSettings(ql::test::safetySettings(true, false));
        m_run->showStack({u"/safetySetting"_s});
        QQuickItem* stack = named(u"appStack"_s);
        QVERIFY(stack);
        const auto top = [stack] { return stack->property("currentItem").value<QQuickItem*>(); };
        QL_TRY_VERIFY(top() && top()->objectName() == u"SafetySettingPage"_s && !stack->property("busy").toBool());
        QQuickItem* row = firstNamed(top(), u"phoneCountryTap"_s);
        QVERIFY(row && row->isVisible());
        row->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QL_TRY_VERIFY(top()->objectName() == u"SafetySettingSelectCountryPage"_s && !stack->property("busy").toBool());
        ql::test::run(m_run->router->pop());
        QL_TRY_VERIFY(top()->objectName() == u"SafetySettingPage"_s && !stack->property("busy").toBool());
        QL_TRY_COMPARE(m_window->activeFocusItem(), row);
    }
};

#include "tst_routed_app.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    qml_register_types_Quillorane_Shell();
    qml_register_types_Quillorane_UiToolkit();
    qml_register_types_Quillorane_Localization();
    qml_register_types_Quillorane_Router();
    qml_register_types_Quillorane_Safety();
    qml_register_types_Quillorane_Home();
    qml_register_types_Quillorane_AlertForms();
    qml_register_types_Quillorane_Login();
    qml_register_types_Quillorane_Startup();
    QL_FILE_SCOPE::TestRoutedApp test;
    return QTest::qExec(&test, argc, argv);
}
