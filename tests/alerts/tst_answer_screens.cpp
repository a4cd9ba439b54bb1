// The answer controls and the new-message form in a real QML engine against the fake member API: the
// form's errors and notice, the reply card's single error, the poll's undo bar and disabled options.
// Run as "screenshots" under a display it also writes the forms in both themes to
// <build>/screenshots.

#include "kit/patience.h"
#include "screen_world.h"
#include "ui/mobile/alert/forms/message_form_requests.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ql::test::Reply;
using ql::test::ScreenWorld;

namespace {

// Feeds canned JSON to a fake server, puts a QML snippet in a window and acts on it as a member
// would, by clicks or through the form's state object. Each test builds its own world, so routes,
// recorded requests and toasts don't carry over. The reply and poll widgets take an alert by its
// id, so `load` comes before `show`; clearing the server between the two leaves only what the
// widget itself sends. Results are read from named items, toast texts and the recorded requests.
const QByteArray kProviders = R"([{"id":"p1","name":"Facilities","categoryGroups":[{"id":"g1","categories":[)"
                              R"({"id":"c1","name":"Fire"},{"id":"c2","name":"Water leak"}]}]}])";

// Two options, so a test can see that choosing one also disables the other.
const QByteArray kPollAlert = R"({"id":"p1","title":"Poll","surveys":[{"id":"s1","question":"Coming?","options":[)"
                              R"({"id":"o1","text":"Yes"},{"id":"o2","text":"No"}]}]})";

// All three inputs are asked for, which is why the card's error names Message, Photo and Location.
const QByteArray kReplyAlert = R"({"id":"r1","title":"Reply","setting":{"requestComment":true,"requestImage":true,)"
                               R"("requestLocation":true}})";

// A missing item gives an empty text, so a failed lookup ends in a readable mismatch and not in a
// crash.
QString text(QQuickItem* item)
{
    return item ? item->property("text").toString() : QString();
}

} // namespace

class TestAnswerScreens : public QObject {
    Q_OBJECT

private slots:
    void emptyNewMessageShowsBothErrorsAndTheCount()
    {
        ScreenWorld world;
        world.server.on("GET", "/api/v2/providers", Reply::json(200, kProviders));
        QVERIFY(world.show("CreateMessageForm { objectName: \"form\"; anchors.fill: parent }"));
        // The button can be there while the providers are still loading, so the click waits until
        // the barrier is gone too.
        QL_TRY_VERIFY(world.shown(u"Auto_Button_send-message"_s) && !world.shown(u"loadingBarrier"_s));
        // Errors appear only after a press on send, not on a form just opened.
        QVERIFY(!world.shown(u"formErrors"_s));
        QVERIFY(!world.shown(u"chosenCategory"_s)); // nothing chosen at start
        world.click(world.item(u"Auto_Button_send-message"_s));
        QL_TRY_VERIFY(world.shown(u"formErrors"_s));
        QCOMPARE(text(world.item(u"errorCount"_s)), u"2 Errors in Form"_s);
        QStringList errors;
        for (QQuickItem* error : world.all(u"formError"_s))
            errors.append(text(error));
        // Compared as a list, so the order counts as well: the category first, then the missing
        // content.
        QCOMPARE(errors, (QStringList {u"Message Category is required"_s,
                                       u"The message must contain an input for one of Title, Message, Photo or Location"_s}));
        QVERIFY(world.shown(u"categoryError"_s));
        // Both fields carry the same object name, so they are counted and not looked up one by
        // one.
        QCOMPARE(world.all(u"Auto_TextField_reply-comment"_s).size(), 2); // title and message
        QVERIFY(world.shown(u"Auto_Button_attach-image"_s));
        QVERIFY(world.shown(u"Auto_Button_attach-location"_s));
    }

    void providersFailureShowsTheNotice()
    {
        ScreenWorld world;
        // With no providers there is nothing to choose from: the notice is shown, the send button
        // isn't, and one toast reports the failure.
        world.server.on("GET", "/api/v2/providers", Reply::json(500, "{}"));
        QVERIFY(world.show("CreateMessageForm { anchors.fill: parent }"));
        QL_TRY_VERIFY(world.shown(u"formNotice"_s));
        QCOMPARE(text(world.item(u"formNotice"_s)), u"Member Messages are currently not enabled for this organization."_s);
        QVERIFY(!world.shown(u"Auto_Button_send-message"_s));
        QCOMPARE(world.toastTexts,
                 QStringList {
                     u"Something went wrong. Please try again later. error: Unable to retrieve Service Provider information."_s});
    }

    void emptyReplyShowsTheErrorOnceInTheCard()
    {
        ScreenWorld world;
        world.server.on("GET", "/api/v2/notifications/messages/r1", Reply::json(200, kReplyAlert));
        QVERIFY(world.load(u"r1"_s));
        // Drops the request made by `load`, so the check at the end sees only what the card sends.
        world.server.clear();
        QVERIFY(world.show("ReplyWidget { messageId: \"r1\"; width: parent.width }"));
        QL_TRY_VERIFY(world.shown(u"reply-card"_s));
        QQuickItem* send = world.item(u"Auto_Button_send-message"_s);
        QCOMPARE(text(send), u"Send Response"_s);
        // The second press must replace the error, not add another: the count stays 1.
        for (int press = 0; press < 2; ++press) {
            world.click(send);
            QL_TRY_COMPARE(world.all(u"formError"_s).size(), 1);
            QCOMPARE(text(world.all(u"formError"_s).first()),
                     u"The reply message must contain an input for one of Message, Photo or Location"_s);
            // Searched from the card down, so an error shown elsewhere on the page wouldn't do.
            QVERIFY(ScreenWorld::find(world.item(u"reply-card"_s), u"formError"_s)->isVisible());
        }
        QTest::qWait(20); // checks an absence: nothing is sent
        QVERIFY(world.server.requests().isEmpty());
    }

    void pollOptionShowsTheUndoBarAndUndoSendsNothing()
    {
        ScreenWorld world;
        world.server.on("GET", "/api/v2/notifications/messages/p1", Reply::json(200, kPollAlert));
        QVERIFY(world.load(u"p1"_s));
        world.server.clear();
        QVERIFY(world.show("InlinePollWidget { messageId: \"p1\"; width: parent.width }"));
        QL_TRY_COMPARE(world.all(u"pollOption"_s).size(), 2);
        QQuickItem* no = world.all(u"pollOption"_s).at(1);
        QCOMPARE(text(no), u"No"_s);
        world.click(no);
        QQuickItem* host = world.item(u"barHost"_s);
        QL_TRY_COMPARE(host->property("count").toInt(), 1);
        // The option not chosen is disabled too, as long as the answer can be undone.
        for (QQuickItem* option : world.all(u"pollOption"_s))
            QVERIFY(!option->isEnabled());
        QQuickItem* undo = ScreenWorld::find(host, u"undoButton"_s);
        QVERIFY(undo);
        // The bar moves in from below. A click aimed at the button would miss while its lower
        // edge, y plus height in the scene, is still beyond the window's height.
        QL_TRY_VERIFY(undo->mapToScene(QPointF()).y() + undo->height() <= world.window->height()); // slid in
        QTest::qWait(700);
        world.click(undo);
        // The options must be usable at once after the undo, while the bar is given time to go.
        for (QQuickItem* option : world.all(u"pollOption"_s))
            QVERIFY(option->isEnabled());
        QL_TRY_COMPARE(host->property("count").toInt(), 0);
        // Moves the world's own clock on without waiting, so an answer still held back would come
        // due and show among the requests.
        world.clock.advance(5s);
        QTest::qWait(20); // checks an absence: the undone answer is never sent
        QVERIFY(world.server.requests().isEmpty());
    }

    // The photo button opens the desktop's image picker (its dialog needs modules of its own), and a
    // cancelled picker leaves no photo.
    void photoButtonOpensThePicker()
    {
        ScreenWorld world;
        QVERIFY(world.show("AttachImageButton { }"));
        QQuickItem* button = world.item(u"Auto_Button_attach-image"_s);
        QVERIFY(button);
        auto* picker = button->property("picker").value<QObject*>();
        QVERIFY(picker);
        world.click(button);
        QL_TRY_VERIFY(picker->property("visible").toBool());
        // Called by name, because the picker is known here only as a plain object.
        QVERIFY(QMetaObject::invokeMethod(picker, "reject"));
        QL_TRY_VERIFY(!picker->property("visible").toBool());
    }

    void theReportTileOpensTheFormInADialogThatClosesOnceSent()
    {
        ScreenWorld world;
        world.server.on("GET", "/api/v2/providers", Reply::json(200, kProviders));
        world.server.on("POST", "/api/v2/notifications/messages", Reply {200, "created"});
        QVERIFY(world.show("CreateMessageFormHost { anchors.fill: parent }", 900, 800));
        // The opener is given neither window nor host, so the host has to be in the scene before
        // the form is asked for.
        ql::alerts::DialogMessageFormOpener opener;
        opener.showCreateMessageForm();
        QQuickItem* dialog = nullptr;
        // The assignment inside the condition is intended: the lookup is repeated until the dialog
        // exists, and the pointer is kept for the steps below.
        QL_TRY_VERIFY((dialog = ScreenWorld::find(world.window->contentItem(), u"createMessageDialog"_s)));
        QL_TRY_VERIFY(!ScreenWorld::find(dialog, u"loadingBarrier"_s)->isVisible());
        QObject* form = ScreenWorld::find(dialog, u"form"_s);
        QVERIFY(form);
        auto* state = form->property("formState").value<ql::alerts::CreateMessageFormState*>();
        QVERIFY(state);
        // Counted from 0 across the categories: 0 is Fire, 1 is Water leak, hence "c2" in the body
        // sent.
        state->chooseCategory(1);
        // A title alone meets the rule that one input must be filled; the others stay empty.
        state->setTitle(u"Leak"_s);
        // The button sits below the dialog's fold: pressed without scrolling to it.
        QVERIFY(QMetaObject::invokeMethod(ScreenWorld::find(dialog, u"Auto_Button_send-message"_s), "clicked"));
        QL_TRY_VERIFY(!ScreenWorld::find(world.window->contentItem(), u"createMessageDialog"_s));
        QCOMPARE(world.requestLines().last(), u"POST /api/v2/notifications/messages"_s);
        // Compared byte for byte: the order of the keys is fixed, and inputs left empty are sent
        // as null, not left out.
        QCOMPARE(world.server.requests().last().body,
                 QByteArray(
                     R"({"title":"Leak","body":null,"category":{"id":"c2","name":"Water leak"},"location":null,"images":null})"));
        QCOMPARE(world.toastTexts, QStringList {u"Your message has been created."_s});
        // Opened again, it starts empty.
        opener.showCreateMessageForm();
        // The first dialog was seen to be gone above, so what is found now is a new one. Form and
        // state are fetched again, as the old pointers belong to the closed dialog.
        QL_TRY_VERIFY((dialog = ScreenWorld::find(world.window->contentItem(), u"createMessageDialog"_s)));
        form = ScreenWorld::find(dialog, u"form"_s);
        QL_TRY_VERIFY(!ScreenWorld::find(dialog, u"loadingBarrier"_s)->isVisible());
        state = form->property("formState").value<ql::alerts::CreateMessageFormState*>();
        // -1 means no category is chosen; the first form had 1.
        QCOMPARE(state->chosenIndex(), -1);
        QVERIFY(state->title().isEmpty());
    }

    void screenshots()
    {
        // The slot is also part of a full run, where the offscreen platform makes it skip.
        if (qEnvironmentVariable("QT_QPA_PLATFORM") == u"offscreen"_s)
            QSKIP("screenshots are taken under a display");
        const QString folder = QStringLiteral(QL_BINARY_DIR "/screenshots");
        QVERIFY(QDir().mkpath(folder));
        // One world per theme, as the theme is fixed when the world is made. Two pictures each
        // give four files, such as new-message-light.png and reply-poll-dark.png.
        for (const QString& theme : {u"light"_s, u"dark"_s}) {
            ScreenWorld world(theme);
            world.server.on("GET", "/api/v2/providers", Reply::json(200, kProviders));
            world.server.on("GET", "/api/v2/notifications/messages/r1", Reply::json(200, kReplyAlert));
            world.server.on("GET", "/api/v2/notifications/messages/p1", Reply::json(200, kPollAlert));
            QVERIFY(world.load(u"r1"_s));
            QVERIFY(world.load(u"p1"_s));
            QVERIFY(world.show("CreateMessageForm { anchors.fill: parent }", 600, 900));
            // The window must be exposed before it is grabbed, or the picture could be empty.
            QVERIFY(QTest::qWaitForWindowExposed(world.window.get(), ql::test::patienceMs()));
            QL_TRY_VERIFY(world.shown(u"Auto_Button_send-message"_s) && !world.shown(u"loadingBarrier"_s));
            // Sent empty on purpose, so that the errors are in the picture.
            world.click(world.item(u"Auto_Button_send-message"_s));
            QTest::qWait(300);
            QVERIFY(world.window->grabWindow().save(folder + u"/new-message-"_s + theme + u".png"_s));

            QVERIFY(world.show("Column { width: parent.width; padding: 24; spacing: 24\n"
                               "InlinePollWidget { messageId: \"p1\"; width: 520 }\n"
                               "ReplyWidget { messageId: \"r1\"; width: 520 } }",
                               600, 900));
            QVERIFY(QTest::qWaitForWindowExposed(world.window.get(), ql::test::patienceMs()));
            QL_TRY_VERIFY(world.shown(u"reply-card"_s));
            world.click(world.item(u"Auto_Button_send-message"_s));
            // With the empty reply sent just before, one picture holds both the card's error and
            // the undo bar.
            world.click(world.all(u"pollOption"_s).first());
            QTest::qWait(900);
            QVERIFY(world.window->grabWindow().save(folder + u"/reply-poll-"_s + theme + u".png"_s));
        }
    }
};

#include "tst_answer_screens.moc"

} // namespace QL_FILE_SCOPE

// "screenshots" needs a display: without one the run is skipped (77).
int main(int argc, char** argv)
{
    // Only the last argument is compared, so options may stand before it; argc > 1 keeps the
    // program's own name out.
    const bool screenshots = argc > 1 && qstrcmp(argv[argc - 1], "screenshots") == 0;
    // Checked before the application is made, because QGuiApplication ends the process when its
    // platform plugin finds no display.
    if (screenshots && qEnvironmentVariableIsEmpty("DISPLAY"))
        return 77;
    QGuiApplication app(argc, argv);
    QL_FILE_SCOPE::TestAnswerScreens test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
