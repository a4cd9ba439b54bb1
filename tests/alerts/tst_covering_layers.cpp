// What covers the window owns the keyboard, and what opens by itself for the member's safety comes on top,
// in a real QML engine against the fake member API: the image shown over the whole window, the reply sheet
// and the emergency window keep every key from the controls under them and give the keyboard back to their
// opener; the SOS page of a journey that ran out, or the emergency window, comes in front of the reply
// sheet, the "Select sound" dialog, a date picker, the standard alert of the page left behind, the photo
// picker, the developer tools or the location prompt (a dialog of no page), takes the keyboard, and those
// come back, as they were, once it is left. A journey's PIN page that opens under the location prompt
// takes the PIN typed.

#include "kernel/providers/screen_ref.h"
#include "opening_world.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"
#include "ui/location/location_dialog.h"
#include "ui/mobile/safety/safety_navigation.h"

#include <QBuffer>
#include <QImage>

void qml_register_types_Quillorane_Safety();
void qml_register_types_Quillorane_Settings();
void qml_register_types_Quillorane_Extension();
void qml_register_types_Quillorane_Location();
void qml_register_types_Quillorane_Support();

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::test::OpeningWorld;
using ql::test::Reply;

namespace {

QByteArray png()
{
    QImage image(QSize(40, 30), QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// `a1`, read, asks for a reply with a photo and has an image.
ql::json::Json replyWithImage()
{
    ql::json::Json made =
        ql::test::openingAlert(u"a1"_s, 1000, false, false, true, {{"requestComment", true}, {"requestImage", true}});
    made["images"] = ql::json::Json::array({{{"id", "img-1"}, {"name", "site.png"}}});
    return made;
}

/// Counts the presses of every control under a layer: each item with a `clicked` signal.
class PressCounter : public QObject {
    Q_OBJECT
public:
    int presses = 0;
    QStringList pressed;

    void watch(QQuickItem* root)
    {
        if (!root)
            return;
        const int signal = root->metaObject()->indexOfSignal("clicked()");
        const int withEvent = root->metaObject()->indexOfSignal("clicked(QQuickMouseEvent*)");
        const int at = signal >= 0 ? signal : withEvent;
        if (at >= 0)
            connect(root, root->metaObject()->method(at), this, metaObject()->method(metaObject()->indexOfSlot("hit()")));
        for (QQuickItem* child : root->childItems())
            watch(child);
    }

public slots:
    void hit()
    {
        ++presses;
        if (auto* item = qobject_cast<QQuickItem*>(sender()))
            pressed.append(item->objectName());
    }
};

bool within(const QQuickItem* item, const QQuickItem* outer)
{
    return item && outer && (item == outer || outer->isAncestorOf(item));
}

QString describe(const QQuickItem* item)
{
    return item ? QString::fromLatin1(item->metaObject()->className()) + u" "_s + item->objectName() : u"nothing"_s;
}

/// The popup's own item in the window's overlay.
QQuickItem* popupItem(QObject* popup)
{
    auto* content = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    return content ? content->parentItem() : nullptr;
}

/// The popup an item of its content stands in.
QObject* popupAround(QQuickItem* item)
{
    for (QQuickItem* at = item; at; at = at->parentItem())
        if (at->inherits("QQuickPopupItem"))
            return at->parent();
    return nullptr;
}

/// Opens, from `from`, a dialog made at the window's root as the program's pages make them: the date
/// picker of a date field on the page, or the standard alert. The object kept alive with it.
QObject* openAtRoot(QQmlEngine& engine, QQuickItem* from, const QString& layer)
{
    QQmlComponent component(&engine);
    component.setData(layer == u"date picker"_s ? "import QtQuick\nimport Quillorane.UiToolkit\n"
                                                  "QLDateField { pattern: \"dd/MM/yyyy\"; firstDate: new Date(2024, 0, 1)\n"
                                                  "lastDate: new Date(2025, 11, 31); function open() { openDatePicker() } }"
                                                : "import QtQuick\nimport Quillorane.Extension\n"
                                                  "Item { function open() { BuildContextX.showAlertDialog(parent,\n"
                                                  "\"Not sent\", \"The answer is kept.\") } }",
                      QUrl(u"qrc:/tst_covering_layers/AtRoot.qml"_s));
    auto* made = qobject_cast<QQuickItem*>(component.create());
    if (!made) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    made->setParentItem(from);
    made->setParent(from);
    QMetaObject::invokeMethod(made, "open");
    return made;
}

/// The location prompt as the program shows it when no position could be had: a dialog made at the window's
/// root (its content item), on no page. The task runs until the prompt has closed for good.
QCoro::Task<bool> showLocationPrompt(OpeningWorld& world)
{
    return ql::location::showLocationDialog(world.engine.get(), world.window->contentItem(),
                                            []() -> QCoro::Task<bool> { co_return false; });
}

QObject* locationPrompt(OpeningWorld& world)
{
    return world.window->contentItem()->findChild<QObject*>(u"location-enable-prompt-dialog"_s);
}

} // namespace

class TestCoveringLayers : public QObject {
    Q_OBJECT

    ql::test::QmlTestTheme m_theme {false};

    /// The inbox with `a1` open on its alert page, its image loaded.
    static void alertOpen(OpeningWorld& world)
    {
        world.serve({replyWithImage()}, {replyWithImage()});
        world.run->server->on("GET", "/api/v2/resources/images/img-1", Reply {200, png(), {{"Content-Type", "image/png"}}});
        QVERIFY(world.showInbox());
        world.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(world.window.get(), ql::test::patienceMs()));
        world.container()
            .notifier(ql::navigation::messageIdProvider)
            ->setState(ql::navigation::MessageId {u"a1"_s, std::nullopt, false, std::nullopt});
        QL_TRY_VERIFY(world.slotItem(u"replyButtonSlot"_s));
        QL_TRY_VERIFY(world.shownIn(u"imageBanner"_s, u"memberImage"_s));
        QL_TRY_COMPARE(world.shownIn(u"imageBanner"_s, u"memberImage"_s)->property("status").toInt(), 1); // Ready
        QL_TRY_VERIFY(world.settled());
    }

    /// The control that opens `layer`, given the keyboard as Tab gives it.
    static QQuickItem* opener(OpeningWorld& world, const QString& layer)
    {
        if (layer == u"image view"_s)
            return world.shownIn(u"imageBanner"_s, u"imageTap"_s);
        return world.slotItem(u"replyButtonSlot"_s);
    }

    /// Opens `layer` from the keyboard (Return on its opener); its item, covering what is under it (for
    /// the image view, its dark layer over the window).
    static QQuickItem* openFromKeyboard(OpeningWorld& world, const QString& layer)
    {
        QQuickItem* from = opener(world, layer);
        if (!from)
            return nullptr;
        from->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(world.window.get(), Qt::Key_Return);
        if (layer == u"image view"_s) {
            if (!QTest::qWaitFor([&] { return world.shown(u"image-overlay"_s) != nullptr; }, ql::test::patienceMs()))
                return nullptr;
            return world.shown(u"image-overlay"_s);
        }
        QObject* popup = world.window->findChild<QObject*>(u"replySheet"_s);
        if (!popup || !QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, ql::test::patienceMs()))
            return nullptr;
        return popupItem(popup);
    }

    /// Opens `layer` over the alert page (the inbox, the page at the bottom of the stack) and gives back
    /// what to watch: the popup or dialog, open and holding the keyboard. `keep` holds what must live as
    /// long as it.
    static QObject* openOver(OpeningWorld& world, const QString& layer, std::optional<QCoro::Task<bool>>& keep)
    {
        if (layer == u"location dialog"_s) {
            keep.emplace(showLocationPrompt(world));
            QObject* prompt = nullptr;
            if (!QTest::qWaitFor([&] { return (prompt = locationPrompt(world)) && prompt->property("opened").toBool(); },
                                 ql::test::patienceMs()))
                return nullptr;
            return prompt;
        }
        if (layer == u"photo picker"_s) {
            if (!openFromKeyboard(world, u"reply sheet"_s))
                return nullptr;
            QObject* sheet = world.window->findChild<QObject*>(u"replySheet"_s);
            QQuickItem* upload = nullptr;
            if (!QTest::qWaitFor([&] { return (upload = world.shown(u"Auto_Button_attach-image"_s)) != nullptr; },
                                 ql::test::patienceMs()))
                return nullptr;
            upload->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(world.window.get(), Qt::Key_Space);
            QObject* picker = sheet ? sheet->findChild<QObject*>(u"photoPicker"_s) : nullptr;
            if (!picker || !QTest::qWaitFor([&] { return picker->property("visible").toBool(); }, ql::test::patienceMs()))
                return nullptr;
            return picker;
        }
        // The developer tools: five taps on "Diagnostics" of the support page.
        ql::test::run(world.run->router->push(u"/support"_s));
        if (!QTest::qWaitFor(
                [&] { return world.topPage() && world.topPage()->objectName() == u"supportPage"_s && world.settled(); },
                ql::test::patienceMs()))
            return nullptr;
        QMetaObject::invokeMethod(world.topPage(), "openDeveloperTools");
        QObject* tools = world.topPage()->findChild<QObject*>(u"developerToolsPopup"_s);
        if (!tools || !QTest::qWaitFor([&] { return tools->property("opened").toBool(); }, ql::test::patienceMs()))
            return nullptr;
        return tools;
    }

    /// Whether the keyboard is in what `layer` opened: a popup's item, or, for the photo picker, the file
    /// dialog's own popup in the window's overlay.
    static bool holdsKeyboard(OpeningWorld& world, QObject* layer)
    {
        QQuickItem* focused = world.window->activeFocusItem();
        if (QQuickItem* item = popupItem(layer))
            return within(focused, item);
        for (QQuickItem* at = focused; at; at = at->parentItem())
            if (at->inherits("QQuickPopupItem"))
                return at->parent() && at->parent()->inherits("QQuickFileDialogImpl");
        return false;
    }

private slots:
    void initTestCase()
    {
        qml_register_types_Quillorane_Safety();
        qml_register_types_Quillorane_Settings();
        qml_register_types_Quillorane_Extension();
        qml_register_types_Quillorane_Location();
        qml_register_types_Quillorane_Support();
    }

    void keysStayInTheLayer_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("closeKey");
        const QList<int> walk {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab,  Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Tab,
                               Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Down, Qt::Key_Up,  Qt::Key_Right,   Qt::Key_Left};
        // The image's own press closes it: Space and Return act on the layer, never under it.
        QTest::newRow("image view, Return") << u"image view"_s << walk << int(Qt::Key_Return);
        QTest::newRow("image view, Space") << u"image view"_s << walk << int(Qt::Key_Space);
        QTest::newRow("image view, Escape") << u"image view"_s << walk << int(Qt::Key_Escape);
        QTest::newRow("reply sheet, Escape") << u"reply sheet"_s << walk << int(Qt::Key_Escape);
    }
    /// With the layer open, Tab, Shift+Tab and the arrows keep the keyboard in it and no control under it
    /// is pressed (nor any request sent); its close key closes it and the keyboard goes back to its opener.
    void keysStayInTheLayer()
    {
        QFETCH(QString, layer);
        QFETCH(QList<int>, keys);
        QFETCH(int, closeKey);
        OpeningWorld world;
        alertOpen(world);
        if (QTest::currentTestFailed())
            return;
        QQuickItem* from = opener(world, layer);
        QVERIFY(from);
        PressCounter counter;
        counter.watch(firstNamedStack(world));
        const qsizetype requestsBefore = world.run->server->requests().size();
        const QPointer<QQuickItem> cover = openFromKeyboard(world, layer);
        QVERIFY(cover);
        counter.presses = 0;
        counter.pressed.clear();
        for (int key : keys) {
            if (key == Qt::Key_Backtab)
                QTest::keyClick(world.window.get(), Qt::Key_Tab, Qt::ShiftModifier);
            else
                QTest::keyClick(world.window.get(), Qt::Key(key));
            QVERIFY2(within(world.window->activeFocusItem(), cover), qPrintable(describe(world.window->activeFocusItem())));
        }
        QTest::keyClick(world.window.get(), Qt::Key(closeKey));
        QL_TRY_VERIFY(!cover || !cover->isVisible());
        QL_TRY_COMPARE(world.window->activeFocusItem(), from);
        QVERIFY2(counter.presses == 0, qPrintable(counter.pressed.join(u", "_s)));
        const auto requests = world.run->server->requests();
        for (qsizetype i = requestsBefore; i < requests.size(); ++i)
            QVERIFY2(requests.at(i).method == "GET",
                     qPrintable(QString::fromLatin1(requests.at(i).method) + u" "_s + requests.at(i).path));
    }

    /// The image view closes on a click anywhere on it, as its close control says; the keyboard goes back
    /// to the image.
    void aClickOnTheImageViewClosesIt()
    {
        OpeningWorld world;
        alertOpen(world);
        if (QTest::currentTestFailed())
            return;
        const QPointer<QQuickItem> cover = openFromKeyboard(world, u"image view"_s);
        QVERIFY(cover);
        QTest::mouseClick(world.window.get(), Qt::LeftButton, {}, QPoint(30, 30));
        QL_TRY_VERIFY(!cover || !cover->isVisible());
        QCOMPARE(world.window->activeFocusItem(), opener(world, u"image view"_s));
        QCOMPARE(world.replies(u"a1"_s), 0);
    }

    /// The emergency window over the inbox: Tab and the arrows stay in it, no control of the inbox under it
    /// is pressed.
    void keysStayInTheEmergencyWindow()
    {
        OpeningWorld world;
        alertOpen(world);
        if (QTest::currentTestFailed())
            return;
        world.serveDetail(ql::test::openingAlert(u"t1"_s, 5000, true, true, false));
        world.serveNewer({ql::test::openingAlert(u"t1"_s, 5000, true, true, false)});
        world.poll();
        QL_TRY_COMPARE(world.emergencyShown(), u"t1"_s);
        QL_TRY_VERIFY(world.settled());
        QList<QQuickItem*> inboxes;
        ql::test::collectNamed(world.window->contentItem(), u"NotificationListPage"_s, inboxes);
        QCOMPARE(inboxes.size(), 1);
        QQuickItem* inbox = inboxes.first();
        PressCounter counter;
        counter.watch(inbox);
        const QList<int> keys {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Down, Qt::Key_Tab, Qt::Key_Tab,
                               Qt::Key_Up,  Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab,  Qt::Key_Tab, Qt::Key_Tab};
        for (int key : keys) {
            QTest::keyClick(world.window.get(), Qt::Key(key));
            QVERIFY2(!within(world.window->activeFocusItem(), inbox), qPrintable(describe(world.window->activeFocusItem())));
        }
        QCOMPARE(world.emergencyShown(), u"t1"_s);
        QVERIFY2(counter.presses == 0, qPrintable(counter.pressed.join(u", "_s)));
    }

    void sosPageComesOnTop_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::newRow("reply sheet") << u"reply sheet"_s;
        QTest::newRow("Select sound dialog") << u"sound dialog"_s;
        QTest::newRow("date picker") << u"date picker"_s;
        QTest::newRow("standard alert") << u"alert dialog"_s;
        QTest::newRow("photo picker") << u"photo picker"_s;
        QTest::newRow("location dialog") << u"location dialog"_s;
        QTest::newRow("developer tools") << u"developer tools"_s;
    }
    /// A journey runs out while a sheet or a dialog of the page is open: the SOS page comes in front of it
    /// and takes the keyboard (Tab stays on it); back on the page, the layer is there again, with what was
    /// typed, and holds the keyboard.
    void sosPageComesOnTop()
    {
        QFETCH(QString, layer);
        OpeningWorld world;
        alertOpen(world);
        if (QTest::currentTestFailed())
            return;
        QPointer<QObject> popup;
        std::optional<QCoro::Task<bool>> keep;
        QQuickItem* cover = nullptr;
        if (layer == u"photo picker"_s || layer == u"location dialog"_s || layer == u"developer tools"_s) {
            popup = openOver(world, layer, keep);
            QVERIFY(popup);
            QL_TRY_VERIFY2(holdsKeyboard(world, popup), qPrintable(describe(world.window->activeFocusItem())));
        } else if (layer == u"reply sheet"_s) {
            QVERIFY(openFromKeyboard(world, layer));
            popup = world.window->findChild<QObject*>(u"replySheet"_s);
            QL_TRY_VERIFY(world.shown(u"replyComment"_s));
            QL_TRY_VERIFY(world.shown(u"replyComment"_s)->property("editor").value<QQuickItem*>()->hasActiveFocus());
            ql::test::typeText(world.window.get(), u"On my way"_s);
        } else if (layer == u"date picker"_s || layer == u"alert dialog"_s) {
            QVERIFY(openAtRoot(*world.engine, world.slotItem(u"replyButtonSlot"_s), layer));
            const QString content = layer == u"date picker"_s ? u"datePicker"_s : u"alertOkButton"_s;
            QL_TRY_VERIFY(ql::test::firstNamed(world.window->contentItem(), content));
            popup = popupAround(ql::test::firstNamed(world.window->contentItem(), content));
            QVERIFY(popup);
            QL_TRY_VERIFY(popup->property("opened").toBool());
        } else {
            world.run->server->on(
                "GET", "/api/v2/contacts/preferences",
                Reply::json(200, R"({"prioritySound":"default","nonPrioritySound":"default","criticalSound":"default"})"));
            ql::test::run(world.run->router->push(u"/notification"_s));
            QL_TRY_VERIFY(world.shown(u"priorityTone"_s));
            QL_TRY_VERIFY(world.settled());
            world.shown(u"priorityTone"_s)->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(world.window.get(), Qt::Key_Return);
            popup = world.window->findChild<QObject*>(u"soundPopup"_s);
            QVERIFY(popup);
            QL_TRY_VERIFY(popup->property("opened").toBool());
        }
        if (!cover && popupItem(popup) && layer != u"photo picker"_s && layer != u"location dialog"_s
            && layer != u"developer tools"_s) {
            cover = popupItem(popup);
            QVERIFY(within(world.window->activeFocusItem(), cover));
        }
        const QPointer<QQuickItem> below = world.topPage();

        // What a journey that ran out does: the SOS page, raised by nothing the member did.
        ql::rest::QLCustomButton button;
        button.name = u"SOS"_s;
        button.type = u"SOS"_s;
        button.classic = true;
        ql::test::run(ql::safety::clickSOS(world.container().read(ql::screenRefProvider), button, qint64(42),
                                           ql::safety::SosOrigin::unattended));
        QL_TRY_VERIFY(world.topPage() && world.topPage()->objectName() == u"SOSPage"_s);
        QL_TRY_VERIFY(world.settled());
        // The reply sheet makes its form afresh at each opening: its picker closes with it (the draft stays).
        QL_TRY_VERIFY(!popup || !popup->property("visible").toBool());
        QQuickItem* sos = world.topPage();
        QL_TRY_VERIFY2(within(world.window->activeFocusItem(), sos), qPrintable(describe(world.window->activeFocusItem())));
        QTest::keyClick(world.window.get(), Qt::Key_Tab);
        QVERIFY2(within(world.window->activeFocusItem(), sos), qPrintable(describe(world.window->activeFocusItem())));

        ql::test::run(world.run->router->pop());
        QL_TRY_VERIFY(world.settled());
        QCOMPARE(world.topPage(), below.data());
        if (layer == u"photo picker"_s && !popup)
            popup = world.window->findChild<QObject*>(u"replySheet"_s);
        QVERIFY(popup);
        QL_TRY_VERIFY(popup->property("visible").toBool());
        QL_TRY_VERIFY2(holdsKeyboard(world, popup), qPrintable(describe(world.window->activeFocusItem())));
        if (layer == u"reply sheet"_s) {
            QL_TRY_VERIFY(world.shown(u"replyComment"_s));
            QCOMPARE(world.shown(u"replyComment"_s)->property("text").toString(), u"On my way"_s);
        }
        QCOMPARE(world.replies(u"a1"_s), 0);
    }

    void emergencyWindowComesOnTop_data()
    {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<bool>("comesBack");
        // An opening closes the reply sheet standing over the inbox, and the picker in its form with it.
        QTest::newRow("photo picker") << u"photo picker"_s << false;
        QTest::newRow("location dialog") << u"location dialog"_s << true;
        // The window goes home first: the support page above home ends, and its tools with it.
        QTest::newRow("developer tools") << u"developer tools"_s << false;
    }
    /// An imminent threat opens while the photo picker, the location prompt or the developer tools are
    /// open: its window comes in front of them and owns the keyboard (no key reaches them); once the member
    /// leaves it they are back, holding the keyboard, unless they ended with what they stood on.
    void emergencyWindowComesOnTop()
    {
        QFETCH(QString, layer);
        QFETCH(bool, comesBack);
        OpeningWorld world;
        alertOpen(world);
        if (QTest::currentTestFailed())
            return;
        std::optional<QCoro::Task<bool>> keep;
        const QPointer<QObject> popup = openOver(world, layer, keep);
        QVERIFY(popup);
        QL_TRY_VERIFY2(holdsKeyboard(world, popup), qPrintable(describe(world.window->activeFocusItem())));

        world.serveDetail(ql::test::openingAlert(u"t1"_s, 5000, true, true, false));
        world.serveNewer({ql::test::openingAlert(u"t1"_s, 5000, true, true, false)});
        world.poll();
        QL_TRY_COMPARE(world.emergencyShown(), u"t1"_s);
        QL_TRY_VERIFY(world.settled());
        QL_TRY_VERIFY(!popup || !popup->property("visible").toBool());
        QQuickItem* emergency = world.topPage();
        QL_TRY_VERIFY2(within(world.window->activeFocusItem(), emergency), qPrintable(describe(world.window->activeFocusItem())));
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(world.window.get(), Qt::Key_Tab);
            QVERIFY2(within(world.window->activeFocusItem(), emergency), qPrintable(describe(world.window->activeFocusItem())));
        }
        QVERIFY(!popup || !popup->property("visible").toBool());

        ql::test::run(world.run->router->pop());
        QL_TRY_VERIFY(world.settled() && world.emergencyShown().isEmpty());
        if (!comesBack) {
            QL_TRY_VERIFY(!popup || !popup->property("visible").toBool());
            return;
        }
        QVERIFY(popup);
        QL_TRY_VERIFY(popup->property("visible").toBool());
        QL_TRY_VERIFY2(holdsKeyboard(world, popup), qPrintable(describe(world.window->activeFocusItem())));
    }

    /// A journey's PIN page comes in front of the location prompt (a check-in without a position): the PIN
    /// the member types reaches the page and checks in; the prompt comes back once the page is left.
    void journeyPinReachesThePinPage()
    {
        OpeningWorld world;
        alertOpen(world);
        if (QTest::currentTestFailed())
            return;
        world.run->server->on("POST", "/api/v2/contacts/escortlines", Reply::json(200, "{\"id\":77}"));
        world.run->server->on("POST", "/api/v2/contacts/checkins", Reply::json(200, "{\"id\":\"ci-1\"}"));
        std::optional<QCoro::Task<bool>> keep;
        const QPointer<QObject> prompt = openOver(world, u"location dialog"_s, keep);
        QVERIFY(prompt);
        QL_TRY_VERIFY(within(world.window->activeFocusItem(), popupItem(prompt)));

        ql::rest::QLCustomButton button;
        button.id = 3;
        button.name = u"Walk"_s;
        button.type = u"Chaperone"_s;
        ql::test::run(
            world.run->router->push(u"/safety/escortline_active"_s, QVariantMap {{u"pin"_s, u"2468"_s},
                                                                                 {u"interval"_s, 900},
                                                                                 {u"button"_s, QVariant::fromValue(button)},
                                                                                 {u"escortlineId"_s, 77}}));
        QL_TRY_VERIFY(world.topPage() && world.topPage()->objectName() == u"EscortlineActivePage"_s && world.settled());
        QQuickItem* journey = world.topPage();
        QL_TRY_VERIFY(prompt && !prompt->property("visible").toBool());
        QQuickItem* entry = ql::test::firstNamed(journey, u"pinInput"_s);
        QVERIFY(entry);
        QL_TRY_VERIFY2(within(world.window->activeFocusItem(), entry), qPrintable(describe(world.window->activeFocusItem())));
        const auto checkIns = [&] {
            int count = 0;
            for (const auto& request : world.run->server->requests())
                count += request.method == "POST" && request.path == u"/api/v2/contacts/checkins"_s ? 1 : 0;
            return count;
        };
        for (const QChar digit : u"2468"_s)
            QTest::keyClick(world.window.get(), Qt::Key(Qt::Key_0 + digit.digitValue()));
        QL_TRY_COMPARE(checkIns(), 1);
        QVERIFY(prompt && !prompt->property("visible").toBool());
        QVERIFY(!keep->isReady());

        ql::test::run(world.run->router->pop());
        QL_TRY_VERIFY(world.settled());
        QL_TRY_VERIFY(prompt && prompt->property("opened").toBool());
        QL_TRY_VERIFY(within(world.window->activeFocusItem(), popupItem(prompt)));
        QTest::keyClick(world.window.get(), Qt::Key_Escape);
        QL_TRY_VERIFY(keep->isReady());
    }

private:
    static QQuickItem* firstNamedStack(OpeningWorld& world)
    {
        return ql::test::firstNamed(world.window->contentItem(), u"appStack"_s);
    }
};

#include "tst_covering_layers.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestCoveringLayers)
