// Screenshots of the home tab under a real display (Xvfb) in both themes, narrow and wide, with the
// demo organisation's tiles and five unread alerts. The pictures are written to the build folder
// (home-tab-<theme>-<width>.png) for a person to look at; the test checks the tiles' colours.

#include "home_tab_fixture.h"
#include "kit/patience.h"

#include <QGuiApplication>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using namespace ql::home;
using ql::test::alert;
using ql::test::HomeTabWorld;

namespace {

HomeIconProperties demoProperties()
{
    HomeIconProperties properties;
    properties.orgSettings.organizationName = u"Demo Organisation"_s;
    properties.reportsEnabled = true;
    properties.travelEnabled = true;
    rest::QLAccountSafetySettings account;
    for (const QString& type : {u"Location"_s, u"Chaperone"_s, u"PhoneCall"_s}) {
        rest::QLCustomButton button;
        button.type = type;
        button.classic = true;
        account.customButtons.append(button);
    }
    rest::QLOrganizationSafetySettings safety;
    safety.accountSafetySettings = {account};
    properties.orgSettings.organizationSafetySetting = safety;
    return properties;
}

/// True when some pixel of the image is within a small distance of `color`.
bool contains(const QImage& image, QColor color)
{
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green())
                    + std::abs(pixel.blue() - color.blue())
                < 24)
                return true;
        }
    }
    return false;
}

} // namespace

class TestHomeTabScreens : public QObject {
    Q_OBJECT

private slots:
    void screenshot_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<int>("width");
        for (const QString& theme : {u"light"_s, u"dark"_s}) {
            for (int width : {440, 850}) {
                const QString name = theme + u'-' + QString::number(width);
                QTest::newRow(name.toUtf8().constData()) << theme << width;
            }
        }
    }

    void screenshot()
    {
        QFETCH(QString, theme);
        QFETCH(int, width);
        HomeTabWorld world;
        world.theme->setThemeMode(theme);
        rest::QLOrganizationSettingsDto session;
        session.enableScheduling = true;
        world.sessionSettings = session;
        world.autoCheckInByOrganization = true;
        alerts::MessageListState inbox;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        inbox.messages = {alert(u"1"_s, false, true, false, now - 5 * 60'000),
                          alert(u"2"_s, false, false, true, now - 3'600'000),
                          alert(u"3"_s, false, false, false, now - 86'400'000),
                          alert(u"4"_s),
                          alert(u"5"_s),
                          alert(u"6"_s, true)};
        world.inbox = alerts::MessageListValue::data(inbox);
        world.start(demoProperties());
        QVERIFY(world.show(width, 900));
        QVERIFY(QTest::qWaitForWindowExposed(world.window.get(), ql::test::patienceMs()));
        QL_TRY_COMPARE(world.items(u"tile_"_s).size(), 8);
        QTest::qWait(300); // canvases and fonts settle; the picture is for a person to look at
        const QImage image = world.window->grabWindow();
        QVERIFY(!image.isNull());
        const QString file =
            QStringLiteral(QL_BINARY_DIR) + u"/tests/home/home-tab-"_s + theme + u'-' + QString::number(width) + u".png"_s;
        QVERIFY(image.save(file));
        // The Comms tile's gradient ends and the check-in tile's are drawn.
        QVERIFY(contains(image, QColor::fromRgb(0x8106FB)) || contains(image, QColor::fromRgb(0x9A4DF2)));
        QVERIFY(contains(image, QColor::fromRgb(0x009959)) || contains(image, QColor::fromRgb(0x1FA56C)));
    }
};

#include "tst_home_tab_screens.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return 77;
    QGuiApplication app(argc, argv);
    if (QGuiApplication::platformName() != u"xcb")
        return 77;
    QL_FILE_SCOPE::TestHomeTabScreens test;
    return QTest::qExec(&test, argc, argv);
}
