// The contact directory and the chat details as pages in a real QML engine over the chat engine on the
// fake chat server: their texts, ticks and the selection strip, the name field, the participants, the
// information sheet. Run as "screenshots" under a display it writes both pages in light, dark and
// Arabic to <build>/screenshots.

#include "chat_page_window.h"
#include "directory_fixture.h"
#include "kit/isolates.h"

#include "kernel/qml_setup.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "ql_secure_messaging/view/ql_directory_state.h"
#include "ql_secure_messaging/view/ql_participant_info.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

// These registration functions are generated with the QML modules and are global. They are
// declared outside the namespace so that the names match at link time.
void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_SecureMessaging();
void qml_register_types_Quillorane_SecureMessaging_L10n();

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace ql::sm;
using ql::test::ChatFixture;
using ql::test::ChatScreensRun;
using ql::test::run;

// start() builds the server, the chats and the globals that QML reads, show() then loads a page
// into the window, and items(), shown() and texts() read what a person would see. Pages and engine
// work asynchronously, so most results are polled with the QL_TRY macros.
class TestDirectoryScreens : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The types have to be registered before an engine loads a page that imports them; once
        // for the whole class is enough.
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_Router();
        qml_register_types_Quillorane_SecureMessaging();
        qml_register_types_Quillorane_SecureMessaging_L10n();
        // The theme is shared by all tests, while the run is rebuilt for each one. A test that
        // changes the theme or locale must therefore put it back.
        m_theme = std::make_unique<ql::test::QmlTestTheme>(false);
    }

    // Runs after each test and data row, also when a failed check left the test early, so the next
    // one finds no old window or global.
    void cleanup() { stop(); }

    // Create mode: its texts, a tick fills the strip and the counter, the remove button clears the tick.
    void directoryCreateMode()
    {
        start();
        QQuickItem* page = show(u"QLContactDirectoryView"_s, {{u"contextString"_s, QString()}});
        QVERIFY(page);
        // The page's own state object is read, so the test can compare what the engine holds with
        // what the page shows.
        auto* directory = page->property("directoryState").value<QLContactDirectoryState*>();
        QVERIFY(directory);
        QL_TRY_COMPARE(directory->rows().size(), 3);
        QL_TRY_VERIFY(texts().contains(u"New Chat"_s));
        for (const QString& text : {u"Cancel"_s, u"Create"_s, u"Select up to 99 people."_s, u"0/99"_s, u"Chat name"_s,
                                    u"Dana Second"_s, u"Ana Berg"_s, withIsolates(u"[Nurses], [Night]"_s)})
            QVERIFY2(texts().contains(text), qPrintable(text));
        QQuickItem* action = item(u"directoryAction"_s);
        QVERIFY(action);
        QVERIFY(!action->isEnabled());

        // The boxes come in the order they are found on the page. The second one is tapped here
        // and checked by the same index at the end.
        QList<QQuickItem*> boxes = items(u"directoryCheck"_s);
        QCOMPARE(boxes.size(), 3);
        ql::test::tap(boxes.at(1));
        QL_TRY_COMPARE(directory->selectedIds().size(), 1);
        QL_TRY_VERIFY(texts().contains(u"1/99"_s));
        QL_TRY_VERIFY(shown(u"selectionStrip"_s));
        QVERIFY(!action->isEnabled()); // no name yet

        // Key events go to the item with active focus, so the inner text field gets it rather than
        // the item around it.
        QQuickItem* field = item(u"chatNameField"_s)->property("field").value<QQuickItem*>();
        field->forceActiveFocus();
        // Real key presses test the way from the field to the state, which setting the name
        // directly would skip.
        for (const char c : QByteArray("Night shift"))
            QTest::keyClick(m_window.get(), c);
        QL_TRY_COMPARE(directory->chatName(), u"Night shift"_s);
        QL_TRY_VERIFY(action->isEnabled());
        // Typed, then emptied: the name's error shows.
        for (int i = 0; i < 11; ++i)
            QTest::keyClick(m_window.get(), Qt::Key_Backspace);
        // The eleven presses match the eleven characters of "Night shift". The field is then empty
        // but touched, so the error shows and the button is blocked again.
        QL_TRY_VERIFY(texts().contains(u"Please enter a chat name."_s));
        QVERIFY(!action->isEnabled());

        // One person is picked, so removing that person must empty the selection, clear the box
        // and hide the strip.
        ql::test::tap(item(u"removeSelected"_s));
        QL_TRY_VERIFY(directory->selectedIds().isEmpty());
        // The boxes are looked up again rather than reusing the old pointers, in case the list has
        // rebuilt its rows.
        QL_TRY_VERIFY(!items(u"directoryCheck"_s).at(1)->property("checked").toBool());
        QL_TRY_VERIFY(!shown(u"selectionStrip"_s));
    }

    // Add mode: its title and action; the existing participants are not offered.
    void directoryAddMode()
    {
        start();
        QQuickItem* page = show(u"QLContactDirectoryView"_s, {{u"contextString"_s, m_team}});
        QVERIFY(page);
        QL_TRY_VERIFY(texts().contains(u"Add Participants"_s));
        QVERIFY(texts().contains(u"Done"_s));
        // A hidden field counts as not shown, because items() drops invisible items.
        QVERIFY(!shown(u"chatNameField"_s));
        QL_TRY_VERIFY(texts().contains(u"2/99"_s)); // Dana and Ana are in the chat
        QL_TRY_COMPARE(items(u"directoryRow"_s).size(), 1);
        QVERIFY(texts().contains(u"Bo Lund"_s));
        QVERIFY(!texts().contains(u"Dana Second"_s));
    }

    // The page's buttons reach the engine: Done adds the ticked person and pops; Leave leaves and pops.
    void buttonsAddAndLeave()
    {
        start();
        // The router's stack and the window are set up separately: the pushes give the buttons
        // something to pop, and show() puts the page on screen.
        m_run->pushChat(m_team);
        run(m_run->router->push(u"/chat/contact/directory"_s));
        QVERIFY(show(u"QLContactDirectoryView"_s, {{u"contextString"_s, m_team}}));
        QL_TRY_COMPARE(items(u"directoryCheck"_s).size(), 1);
        ql::test::tap(items(u"directoryCheck"_s).first());
        QQuickItem* action = item(u"directoryAction"_s);
        QL_TRY_VERIFY(action->isEnabled());
        ql::test::tap(action);
        QL_TRY_COMPARE(m_run->requests("PATCH", u"/secure-chats/chats/invitations/"_s + m_team).size(), 1);
        // Bo's id alone is sent; Dana and Ana are in the chat already and are not repeated.
        QCOMPARE(m_run->requests("PATCH", u"/secure-chats/chats/invitations/"_s + m_team).first().body,
                 "{\"chatType\":\"DIRECTORY\",\"contactsToAdd\":[2002]}"_ba);
        QL_TRY_COMPARE(m_run->stack(), (QStringList {u"/home"_s, u"/123/chat/"_s + m_team}));

        // The details page lies on top of the chat. Leaving has to remove both, which is why the
        // stack below holds the home page alone.
        run(m_run->router->push(u"/123/chat/"_s + m_team + u"/detail"_s));
        QVERIFY(show(u"QLChatSettingsView"_s, {{u"contextString"_s, m_team}, {u"organizationId"_s, u"123"_s}}));
        QQuickItem* leave = item(u"leaveChatButton"_s);
        QVERIFY(leave && leave->isEnabled());
        ql::test::tap(leave);
        QL_TRY_COMPARE(m_run->requests("POST", u"/secure-chats/chats/"_s + m_team + u"/leave"_s).size(), 1);
        QL_TRY_COMPARE(m_run->stack(), QStringList {u"/home"_s});
        // A chat that was left is also gone from the cache: the lookup gives null.
        QVERIFY(!m_run->fx->cache()->getConversationByContextString(m_team));
    }

    // The details: name, mute row, participants with their information buttons, the leave button.
    void chatSettings()
    {
        start();
        QQuickItem* page = show(u"QLChatSettingsView"_s,
                                {{u"contextString"_s, m_team}, {u"organizationId"_s, u"123"_s}, {u"channel"_s, QString()}});
        QVERIFY(page);
        // The rows are Dana and Ana; the member's own entry is not listed.
        QL_TRY_COMPARE(items(u"participantRow"_s).size(), 2);
        for (const QString& text : {u"Details"_s, u"CHAT NAME"_s, u"Mute notifications"_s, u"PARTICIPANTS"_s, u"Dana Second"_s,
                                    u"Ana Berg"_s, u"Leave chat"_s})
            QVERIFY2(texts().contains(text), qPrintable(text));
        QQuickItem* field = item(u"chatNameField"_s)->property("field").value<QQuickItem*>();
        QCOMPARE(field->property("text").toString(), u"Night team"_s);
        QVERIFY(!item(u"chatNameField"_s)->property("readOnly").toBool());
        // Emptied: the check shows; a new name submitted with Enter renames the chat.
        field->forceActiveFocus();
        // Ten presses for the ten characters of "Night team"; a longer name in start() would need
        // more.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(m_window.get(), Qt::Key_Backspace);
        QL_TRY_VERIFY(texts().contains(u"Please enter a chat name."_s));
        for (const char c : QByteArray("Day team"))
            QTest::keyClick(m_window.get(), c);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        // A single PATCH shows that emptying the field and typing send nothing, and that Return
        // sends the finished name.
        QL_TRY_COMPARE(m_run->requests("PATCH", u"/secure-chats/chats/"_s + m_team).size(), 1);
        // The name is read from the fake server, so this checks that the rename arrived there and
        // not just that the field shows it.
        QL_TRY_COMPARE(m_run->chat->chat(m_team)->name, u"Day team"_s);
        // Ana is away and in groups: her button opens a sheet with two tabs.
        const auto status = m_run->container().notifier(QLSMUserAwayStateFamily(u"2001"_s));
        // The status is set after the first load has ended, so that the loaded value cannot
        // replace it.
        QL_TRY_VERIFY(!status->state().isLoading());
        status->setStatus(QLAwayStatus {true, u"Back on Monday"_s});
        QList<QQuickItem*> buttons = items(u"infoButton"_s);
        QQuickItem* ana = nullptr;
        // The buttons share one object name, so the contact id on the parent row tells them apart.
        for (QQuickItem* button : buttons) {
            if (button->parentItem()->property("contactId").toString() == u"2001"_s)
                ana = button;
        }
        QVERIFY(ana);
        QL_TRY_VERIFY(ana->isVisible());
        ql::test::tap(ana);
        QL_TRY_VERIFY(shown(u"contactInfoTabs"_s));
        QVERIFY(texts().contains(u"Back on Monday"_s));
        QVERIFY(texts().contains(u"Group Information"_s));
    }

    // An incident chat's name is read-only.
    void incidentNameReadOnly()
    {
        start();
        const QString incident = m_run->chat->openIncidentChat(u"5"_s, u"Fire alarm"_s, {u"demo"_s, u"demo2"_s});
        // This chat is opened after start(), unlike the team chat, so the chats are fetched again
        // before the page asks for it.
        run(m_run->fx->facade()->getAllChats());
        QVERIFY(show(u"QLChatSettingsView"_s, {{u"contextString"_s, incident}, {u"organizationId"_s, u"123"_s}}));
        QL_TRY_VERIFY(item(u"chatNameField"_s)->property("readOnly").toBool());
        QCOMPARE(item(u"chatNameField"_s)->property("field").value<QQuickItem*>()->property("text").toString(), u"Fire alarm"_s);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
        // Three pages in three variants make nine rows. The Arabic one uses the light theme, and
        // an empty locale stands for the default language.
        for (const QString& page : {u"QLContactDirectoryView"_s, u"QLChatSettingsView"_s, u"QLContactInfoBottomSheet"_s}) {
            QTest::newRow(qPrintable(page + u"-light"_s)) << page << u"light"_s << QString();
            QTest::newRow(qPrintable(page + u"-dark"_s)) << page << u"dark"_s << QString();
            QTest::newRow(qPrintable(page + u"-ar"_s)) << page << u"light"_s << u"ar"_s;
        }
    }

    void screenshots()
    {
        QFETCH(QString, page);
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        // The offscreen platform is passed over, so an ordinary run of all tests skips the
        // pictures.
        if (QGuiApplication::platformName() == u"offscreen"_s)
            QSKIP("screenshots are taken under a display");
        // Theme and locale are set before the page is built, so it is drawn with them from the
        // beginning.
        m_theme->theme.setThemeMode(theme);
        m_theme->localization.switchLocale(locale);
        start();
        // The information sheet is not loaded as a page of its own: its rows open the chat details
        // and tap Ana's button there.
        const bool directory = page == u"QLContactDirectoryView"_s;
        QQuickItem* shownPage =
            directory ? show(page, {{u"contextString"_s, QString()}})
                      : show(u"QLChatSettingsView"_s, {{u"contextString"_s, m_team}, {u"organizationId"_s, u"123"_s}});
        QVERIFY(shownPage);
        if (directory) {
            auto* state = shownPage->property("directoryState").value<QLContactDirectoryState*>();
            QL_TRY_COMPARE(state->rows().size(), 3);
            // The state is filled directly; the typing and tapping are tested in
            // directoryCreateMode.
            state->setChatName(u"Night shift"_s);
            state->setChecked(u"2001"_s, true);
            state->setChecked(u"1002"_s, true);
        } else {
            QL_TRY_COMPARE(items(u"participantRow"_s).size(), 2);
            m_run->container().notifier(QLSMUserAwayStateFamily(u"2001"_s))->setStatus(QLAwayStatus {true, u"Back on Monday"_s});
            if (page == u"QLContactInfoBottomSheet"_s) {
                for (QQuickItem* button : items(u"infoButton"_s)) {
                    if (button->parentItem()->property("contactId").toString() == u"2001"_s) {
                        QL_TRY_VERIFY(button->isVisible());
                        ql::test::tap(button);
                    }
                }
                // The tabs show once the sheet is open, so the picture is not taken of the details
                // page alone.
                QL_TRY_VERIFY(shown(u"contactInfoTabs"_s));
            }
        }
        QTest::qWait(300); // fonts and vector images settle; the picture is for a person to look at
        // The folder is put together at compile time from the build directory, so it does not
        // depend on where the test is started.
        const QString folder = QStringLiteral(QL_BINARY_DIR "/screenshots");
        QVERIFY(QDir().mkpath(folder));
        // The locale takes the place of the theme in the name when it is set:
        // chat-QLChatSettingsView-dark.png, but chat-QLChatSettingsView-ar.png.
        const QString file = folder + u"/chat-"_s + page + u'-' + (locale.isEmpty() ? theme : locale) + u".png"_s;
        QVERIFY(m_window->grabWindow().save(file));
        // The theme object outlives this test, and other tests compare English texts, so both
        // settings go back to their defaults.
        m_theme->localization.switchLocale(QString());
        m_theme->theme.setThemeMode(u"light"_s);
    }

private:
    // The member "demo" with a chat "Night team" with Dana; Ana (away-capable, two groups) and Bo are
    // in the directory.
    void start()
    {
        // The run gets a pointer to the theme's localization, so m_theme has to exist before
        // start() and outlive the run.
        m_run = std::make_unique<ChatScreensRun>(&m_theme->localization);
        m_run->chat->addContact(u"2001"_s, u"Ana"_s, u"Berg"_s, {u"Nurses"_s, u"Night"_s});
        m_run->chat->addContact(u"2002"_s, u"Bo"_s, u"Lund"_s);
        // demo2 is Dana and 2001 is Ana, so the chat has two participants besides the member and
        // Bo alone is left to add.
        m_team = m_run->chat->createChat(u"demo"_s, {u"demo2"_s, u"2001"_s}, u"Night team"_s, u"DIRECTORY"_s, true);
        m_run->start();
        // QML pages reach the router and the container through these two globals, so they are set
        // before show() is called.
        ql::router::AppRouter::setInstance(m_run->router.get());
        ql::setQmlProviderContainer(&m_run->container());
    }

    // Takes things down in the reverse order of use. Resetting an empty pointer does nothing, so
    // this also works when no page was shown or start() was not called.
    void stop()
    {
        // The window goes before the engine that made its items, and the run goes last, because
        // the pages and the globals point into its container and router.
        m_window.reset();
        m_engine.reset();
        ql::setQmlProviderContainer(nullptr);
        ql::router::AppRouter::setInstance(nullptr);
        m_run.reset();
    }

    // The engine and the window are handed over to be filled in and stay with the class, so the
    // returned page lives until stop().
    QQuickItem* show(const QString& name, const QVariantMap& properties)
    {
        return ql::test::showChatPage(m_engine, m_window, name, properties, QUrl(u"qrc:/tst_sm_directory/Harness.qml"_s));
    }

    // Collects by object name from the content and then from the overlay. Popups such as the
    // information sheet are children of the overlay, so a search of the content alone would miss
    // them.
    QList<QQuickItem*> items(const QString& name) const
    {
        QList<QQuickItem*> found;
        ql::test::collectNamed(m_window->contentItem(), name, found);
        if (QQuickItem* overlay = m_window->property("overlay").value<QQuickItem*>())
            ql::test::collectNamed(overlay, name, found);
        // An item is also invisible when one of its parents is hidden, so the sizes the tests
        // compare count what is really on the page.
        found.removeIf([](QQuickItem* item) { return !item->isVisible(); });
        return found;
    }

    // Gives the first visible match, or null when there is none; wait for the item before using
    // the pointer if it may appear late.
    QQuickItem* item(const QString& name) const
    {
        const QList<QQuickItem*> found = items(name);
        return found.isEmpty() ? nullptr : found.first();
    }

    // The height is checked as well, because an item folded to a height of zero still counts as
    // visible in Qt Quick.
    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible() && found->height() > 0;
    }

    // Includes the overlay, so the texts of an open sheet are found together with those of the
    // page under it.
    QStringList texts() const
    {
        QStringList all = ql::test::visibleTexts(m_window->contentItem());
        if (QQuickItem* overlay = m_window->property("overlay").value<QQuickItem*>())
            all += ql::test::visibleTexts(overlay);
        return all;
    }

    void settle()
    {
        QSignalSpy drawn(m_window.get(), &QQuickWindow::frameSwapped);
        m_window->update();
        drawn.wait(2000);
    }

    // Members are destroyed in reverse order: window, engine, run and then theme. That is the
    // order stop() uses, so keep the declarations in this order.
    std::unique_ptr<ql::test::QmlTestTheme> m_theme;
    std::unique_ptr<ChatScreensRun> m_run;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // The context string of "Night team", set anew by each start().
    QString m_team;
};

#include "tst_sm_directory_screens.moc"

} // namespace QL_FILE_SCOPE

// "screenshots" needs a display: without one the run is skipped (77).
int main(int argc, char** argv)
{
    // The last argument is compared, so options may come before it. Qt Test also gets the word and
    // takes it as the name of the one test to run.
    const bool screenshots = argc > 1 && qstrcmp(argv[argc - 1], "screenshots") == 0;
    // This is checked before the application object is made, because QGuiApplication ends the
    // process when its platform cannot reach a display.
    if (screenshots && qEnvironmentVariableIsEmpty("DISPLAY"))
        return 77;
    // Windows and fonts need a QGuiApplication, and it has to exist before the tests create any.
    QGuiApplication app(argc, argv);
    QL_FILE_SCOPE::TestDirectoryScreens test;
    return QTest::qExec(&test, argc, argv);
}
