// What covers the window owns the keyboard, and what opens by itself for the member's safety comes on top,
// in a real QML engine against the fake member API: the image shown over the whole window, the reply sheet
// and the emergency window keep every key from the controls under them and give the keyboard back to their
// opener; the SOS page of a journey that ran out comes in front of the reply sheet, the "Select sound"
// dialog, a date picker or the standard alert of the page left behind, takes the keyboard, and those come
// back, as they were, with their page.

#include "kernel/providers/screen_ref.h"
#include "opening_world.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"
#include "ui/mobile/safety/safety_navigation.h"

#include <QBuffer>
#include <QImage>

void qml_register_types_Quillorane_Safety();
void qml_register_types_Quillorane_Settings();
void qml_register_types_Quillorane_Extension();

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

/// `a1`, read, asks for a reply and has an image.
ql::json::Json replyWithImage()
{
    ql::json::Json made = ql::test::openingAlert(u"a1"_s, 1000, false, false, true, {{"requestComment", true}});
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

private slots:
    void initTestCase()
    {
        qml_register_types_Quillorane_Safety();
        qml_register_types_Quillorane_Settings();
        qml_register_types_Quillorane_Extension();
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
        QObject* popup = nullptr;
        if (layer == u"reply sheet"_s) {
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
        QQuickItem* cover = popupItem(popup);
        QVERIFY(within(world.window->activeFocusItem(), cover));

        // What a journey that ran out does: the SOS page, raised by nothing the member did.
        ql::rest::QLCustomButton button;
        button.name = u"SOS"_s;
        button.type = u"SOS"_s;
        button.classic = true;
        ql::test::run(ql::safety::clickSOS(world.container().read(ql::screenRefProvider), button, qint64(42),
                                           ql::safety::SosOrigin::unattended));
        QL_TRY_VERIFY(world.topPage() && world.topPage()->objectName() == u"SOSPage"_s);
        QL_TRY_VERIFY(world.settled());
        QL_TRY_VERIFY(!popup->property("visible").toBool());
        QQuickItem* sos = world.topPage();
        QL_TRY_VERIFY2(within(world.window->activeFocusItem(), sos), qPrintable(describe(world.window->activeFocusItem())));
        QTest::keyClick(world.window.get(), Qt::Key_Tab);
        QVERIFY2(within(world.window->activeFocusItem(), sos), qPrintable(describe(world.window->activeFocusItem())));

        ql::test::run(world.run->router->pop());
        QL_TRY_VERIFY(world.settled());
        QL_TRY_VERIFY(popup->property("opened").toBool());
        QL_TRY_VERIFY2(within(world.window->activeFocusItem(), popupItem(popup)),
                       qPrintable(describe(world.window->activeFocusItem())));
        if (layer == u"reply sheet"_s) {
            QL_TRY_VERIFY(world.shown(u"replyComment"_s));
            QCOMPARE(world.shown(u"replyComment"_s)->property("text").toString(), u"On my way"_s);
        }
        QCOMPARE(world.replies(u"a1"_s), 0);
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
