// Screenshots of the settings pages under a display, in both themes (and the language page in Arabic),
// for a person to look at: build/<preset>/tests/settings/settings-<page>-<theme>.png.

#include "settings_screen_fixture.h"

#include "domain/entities/safety_switches.h"
#include "ui/mobile/settings/notification_settings.h"

#include <QGuiApplication>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;

// Each data row opens one settings page in a fixture window, grabs the window and saves it as a
// PNG. Nothing compares the pictures; a row fails when the page can't be shown, the image is null
// or the file can't be written. Sign-in, contact, organisation settings, theme and locale are put
// in place before show(), so the page starts from that state.
class TestSettingsScreens : public QObject {
    Q_OBJECT

private slots:
    void screenshot_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("locale");
        // Each theme gets nine pictures: seven pages, the language page in Arabic and the sound
        // dialog, so 18 rows in all.
        for (const QString& theme : {u"light"_s, u"dark"_s}) {
            for (const QString& page : {u"SettingsPage"_s, u"AccountPage"_s, u"AboutPage"_s, u"ThemePage"_s, u"LanguagePage"_s,
                                        u"NotificationSettingPage"_s, u"LocationSettingsPage"_s})
                QTest::newRow(qPrintable(page + u'-' + theme)) << page << theme << u""_s;
            QTest::newRow(qPrintable(u"LanguagePage-ar-"_s + theme)) << u"LanguagePage"_s << theme << u"ar"_s;
            // The locale column doubles as a marker here: dialog is no locale but tells
            // screenshot() to open the sound choice.
            QTest::newRow(qPrintable(u"SoundChoice-"_s + theme)) << u"NotificationSettingPage"_s << theme << u"dialog"_s;
        }
    }

    void screenshot()
    {
        QFETCH(QString, page);
        QFETCH(QString, theme);
        QFETCH(QString, locale);
        data::NotificationSettingEntity sounds {u"Chord.wav"_s, std::nullopt, u"default"_s};
        test::SettingsScreens screens({
            safety::showDuressCodeProvider.overrideWith([](Ref) -> QCoro::Task<bool> { co_return true; }),
            settings::getNotificationSettingsProvider.overrideWith(
                [sounds](Ref) -> QCoro::Task<data::NotificationSettingEntity> { co_return sounds; }),
        });
        screens.run.signIn();
        rest::QLMyContactDto contact;
        contact.firstName = u"Amelia"_s;
        contact.lastName = u"Okonkwo-Lindqvist"_s;
        test::run(screens.run.run->cache()->saveMe(contact));
        test::run(screens.run.session->setActiveAccount(screens.run.run->cache()->currentAccount()));
        rest::QLOrganizationSettingsDto settings = test::safetySettings(true, true);
        settings.enablePrivateIncidentZone = true;
        screens.run.setOrgSettings(settings);
        screens.theme.theme.setThemeMode(theme);
        const bool dialog = locale == u"dialog"_s;
        // The marker must not reach the localization, so the dialog row switches to an empty
        // locale.
        screens.theme.localization.switchLocale(dialog ? QString() : locale);
        QVERIFY(screens.show(page + u".qml"_s, 480, 760));
        if (dialog)
            QMetaObject::invokeMethod(screens.page(), "selectSound", Q_ARG(QVariant, u"priority"_s));
        QTest::qWait(300); // fonts and vector images settle; the picture is for a person to look at
        const QImage image = screens.window->grabWindow();
        QVERIFY(!image.isNull());
        // The locale part is left out when empty: the dark dialog row gives
        // settings-NotificationSettingPage-dialog-dark.png, a plain row
        // settings-ThemePage-light.png.
        const QString file = QStringLiteral(QL_BINARY_DIR) + u"/tests/settings/settings-"_s + page
                             + (locale.isEmpty() ? QString() : u'-' + locale) + u'-' + theme + u".png"_s;
        QVERIFY(image.save(file));
        screens.theme.localization.switchLocale(QString());
    }
};

#include "tst_settings_screens.moc"

} // namespace QL_FILE_SCOPE

int main(int argc, char* argv[])
{
    // Checked before QGuiApplication is constructed, because Qt's xcb plugin can't start without a
    // display and the process would end there.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return 77;
    QGuiApplication app(argc, argv);
    // A display may be set while another platform plugin, such as offscreen, is in use.
    if (QGuiApplication::platformName() != u"xcb")
        return 77;
    QL_FILE_SCOPE::TestSettingsScreens test;
    return QTest::qExec(&test, argc, argv);
}
