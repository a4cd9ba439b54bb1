// Screenshots under a display for a person to look at, in the light and dark themes and in Arabic
// (right to left): the away settings page, and a sheet of the shared components on the chat background
// (avatars with and without the away dot, the two error views). Written to
// build/<preset>/tests/secure_messaging/sm-<picture>-<variant>.png. In dark the chat background pixel
// reads 0x1F1C38 and an away person's dot 0xE8A81C.

#include "sm_screens_fixture.h"

#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "router/app_router.h"

#include <QGuiApplication>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;

namespace {

// The first and last lines hold the prefix and suffix that make the joined pieces one QString. The
// widest fixed-width items end at x = 24 + 432 = 456 of the 480 wide window, which leaves a strip
// of plain background at the right for the pixel check in screenshot().
const QString kComponentSheet =
    u"Rectangle { objectName: \"chatBackground\"; anchors.fill: parent; color: QLChatTheme.backgroundColor\n"
    "Column { x: 24; y: 24; spacing: 16\n"
    "Row { spacing: 16\n"
    "QLUserAvatar { objectName: \"awayAvatar\"; userId: \"77\"; firstName: \"Ann\"; lastName: \"Lee\"; active: true; radius: 26 }\n"
    "QLUserAvatar { userId: \"78\"; firstName: \"bo\"; lastName: \"nkemelu\"; active: true; radius: 26 }\n"
    "QLUserAvatar { userId: \"77\"; active: false; radius: 26 }\n"
    "QLUserAvatar { userId: \"77\"; active: true; radius: 26 }\n"
    "QLUserAvatar { userId: \"77\"; firstName: \"Ann\"; lastName: \"Lee\"; active: true }\n"
    "QLUserAvatar { userId: \"78\"; firstName: \"Cy\"; lastName: \"Dee\"; active: true; radius: 12 } }\n"
    "QLGenericErrorWidget { width: 432; height: 220; errorKind: \"noConnectivity\"; retry: function () {} }\n"
    "QLGenericErrorWidget { width: 432; height: 220; errorKind: \"tryAgain\"; retry: function () {} }\n"
    "QLDefaultWhen { width: 432; height: 60; loading: true } } }"_s;

} // namespace

class TestSmComponentsScreens : public QObject {
    Q_OBJECT

private slots:
    void screenshot_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
        // Two pictures in three variants give six rows. The Arabic rows use the light theme, so
        // their background is checked against the light colour.
        for (const QString& picture : {u"away-settings"_s, u"components"_s}) {
            QTest::newRow(qPrintable(picture + u"-light"_s)) << picture << u"light"_s << QString();
            QTest::newRow(qPrintable(picture + u"-dark"_s)) << picture << u"dark"_s << QString();
            QTest::newRow(qPrintable(picture + u"-ar"_s)) << picture << u"light"_s << u"ar"_s;
        }
    }

    void screenshot()
    {
        QFETCH(QString, picture);
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        auto router = std::make_shared<router::AppRouter>(std::vector<router::Route> {}, u"/"_s);
        test::SmScreens screens(true, {sm::qlRouterProvider.overrideWithValue(router)});
        const auto cache = screens.chat->cache();
        // Contact 77 is stored as away and 78 is not, so the sheet's avatars, which name these
        // ids, cover both cases.
        test::run(cache->saveContacts(
            {rest::QLContact {rest::QLContactDto {u"77"_s, u"Ann"_s, u"Lee"_s, {}, true}, u"123"_s, true, u"Out"_s, true},
             rest::QLContact {rest::QLContactDto {u"78"_s, u"Bo"_s, u"Nkemelu"_s, {}, true}, u"123"_s, true, std::nullopt,
                              false}}));
        test::run(cache->setChatAwayMessage(u"Out of the office until Monday. For anything urgent call the front desk."_s));
        // False only for the dark settings page: that picture shows the message switched off, the
        // light and Arabic ones show it switched on.
        test::run(cache->setChatAwayMessageEnabled(picture == u"away-settings"_s && theme == u"dark"_s ? false : true));
        test::run(screens.theme.theme.setTheme(theme == u"dark"_s ? ui::ThemeMode::Dark : ui::ThemeMode::Light));
        // The light and dark rows pass an empty locale here.
        screens.theme.localization.switchLocale(locale);
        if (picture == u"away-settings"_s)
            QVERIFY(screens.showPage(u"view/QLAwayMessageSettingsView.qml"_s, 480, 560));
        else
            QVERIFY(screens.showQml(kComponentSheet, 480, 640));
        QTest::qWait(300); // fonts and vector images settle; the picture is for a person to look at
        const QImage image = screens.window->grabWindow();
        QVERIFY(!image.isNull());
        // The locale replaces the theme in the name when there is one, as in sm-components-ar.png,
        // so the Arabic picture does not overwrite the light one. QImage::save creates no folders:
        // the target folder must exist or the check below fails.
        const QString file = QStringLiteral(QL_BINARY_DIR) + u"/tests/secure_messaging/sm-"_s + picture + u'-'
                             + (locale.isEmpty() ? theme : locale) + u".png"_s;
        QVERIFY(image.save(file));
        if (picture == u"components"_s) {
            const qreal ratio = image.devicePixelRatio();
            // Positions are in scene units but the grabbed image is in device pixels: at a ratio
            // of 2, (470, 630) reads the pixel (940, 1260). The mask drops the alpha byte, so
            // opaque white 0xFFFFFFFF compares as 0xFFFFFF.
            const auto pixel = [&](QPointF at) { return image.pixelColor((at * ratio).toPoint()).rgb() & 0xFFFFFF; };
            QCOMPARE(pixel({470, 630}), theme == u"dark"_s ? 0x1F1C38u : 0xFFFFFFu);
            QQuickItem* avatar = screens.item(u"awayAvatar"_s);
            // Searched inside this one avatar, as the sheet has several.
            QQuickItem* dot = test::firstNamed(avatar, u"awayDot"_s);
            QVERIFY(dot && dot->isVisible());
            // The centre is read because edge pixels are blended with what lies behind. Mapping to
            // the scene finds it wherever the layout put the avatar, mirrored or not.
            QCOMPARE(pixel(dot->mapToScene(QPointF(dot->width() / 2, dot->height() / 2))), 0xE8A81Cu);
        }
        screens.theme.localization.switchLocale(QString());
    }
};

#include "tst_sm_components_screens.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char* argv[])
{
    // Tested before the application object exists, because creating it on xcb without a display
    // ends the process. An empty value counts like an unset one.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return 77;
    QGuiApplication app(argc, argv);
    // DISPLAY can be set while another platform plugin is chosen, such as offscreen; the name is
    // known only once the application object exists.
    if (QGuiApplication::platformName() != u"xcb")
        return 77;
    QL_FILE_SCOPE::TestSmComponentsScreens test;
    return QTest::qExec(&test, argc, argv);
}
