// The home tab's tiles: widths, order, which buttons get a tile and how each looks.

#include "ui/mobile/home/home_tiles.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using namespace ql::home;
using rest::QLCustomButton;

namespace {

// A classic button gets no image; the other kind gets a fixed image text that buildButton() has to
// hand on. An empty name leaves the name field unset, so a row can try a button without one.
QLCustomButton button(const QString& type, bool classic, const QString& name = {})
{
    QLCustomButton made;
    made.type = type;
    made.classic = classic;
    if (!name.isEmpty())
        made.name = name;
    if (!classic)
        made.image = u"iVBORw0KGgo="_s;
    return made;
}

QStringList names(const QList<QLCustomButton>& buttons)
{
    QStringList result;
    for (const QLCustomButton& one : buttons)
        result.append(one.name.value_or(u"?"_s));
    return result;
}

/// A tile as "<label key or label>/<image or gradient>".
QStringList describe(const QList<HomeTile>& tiles)
{
    // The key wins over the plain label, so a tile with a fixed caption reads "checkIn/gradient"
    // and one captioned by its button's name reads "Help/image".
    QStringList result;
    for (const HomeTile& tile : tiles)
        result.append((tile.labelKey.isEmpty() ? tile.label : tile.labelKey)
                      + (tile.isImageTile() ? u"/image"_s : u"/gradient"_s));
    return result;
}

// Puts the buttons into a single account setting, the first being the one homeTiles() takes its
// buttons from. A test that needs travel, reports or refreshing sets them on the result.
HomeIconProperties withButtons(QList<QLCustomButton> buttons)
{
    HomeIconProperties properties;
    rest::QLAccountSafetySettings account;
    account.customButtons = std::move(buttons);
    rest::QLOrganizationSafetySettings safety;
    safety.accountSafetySettings = {account};
    properties.orgSettings.organizationSafetySetting = safety;
    return properties;
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data; QFETCH finds a
// column by the name given to addColumn, so the two must match.
class TestHomeTiles : public QObject {
    Q_OBJECT

private slots:
    // The rows agree with min(100, (available - 36) / 4), four tiles sharing what is left after
    // 36. For 300 that is 264 / 4 = 66, for 400 it is 364 / 4 = 91, and from 436 on the cap of 100
    // holds.
    void widths_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("width");
        QTest::newRow("436: four of 100") << 436.0 << 100.0;
        QTest::newRow("300: 66 each") << 300.0 << 66.0;
        QTest::newRow("1000: still 100") << 1000.0 << 100.0;
        QTest::newRow("600") << 600.0 << 100.0;
        QTest::newRow("400") << 400.0 << 91.0;
    }

    void widths()
    {
        QFETCH(double, available);
        QFETCH(double, width);
        QCOMPARE(tileWidth(available), width);
    }

    void sortButtons_data()
    {
        QTest::addColumn<QList<QLCustomButton>>("buttons");
        QTest::addColumn<QStringList>("kept");
        // The classic SOS is dropped while the other SOS moves to the front, and Content, first in
        // the input, ends last.
        QTest::newRow("example: Content, classic SOS, SOS, classic Location")
            << QList<QLCustomButton> {button(u"Content"_s, false, u"content"_s), button(u"SOS"_s, true, u"classic sos"_s),
                                      button(u"SOS"_s, false, u"sos"_s), button(u"Location"_s, true, u"location"_s)}
            << QStringList {u"sos"_s, u"location"_s, u"content"_s};
        // The groups run Location, Chaperone, PhoneCall, CustomForm, Content, with SOS ahead of
        // Location as in the row above. Within a group the input order has to survive: l1 stays
        // before l2 although only l2 is classic, and c1 before c2.
        QTest::newRow("groups in order, server order within") << QList<QLCustomButton> {
            button(u"Content"_s, false, u"c1"_s),  button(u"CustomForm"_s, false, u"f1"_s), button(u"PhoneCall"_s, true, u"p1"_s),
            button(u"Chaperone"_s, true, u"e1"_s), button(u"Location"_s, false, u"l1"_s),   button(u"Content"_s, false, u"c2"_s),
            button(u"Location"_s, true, u"l2"_s)} << QStringList {u"l1"_s, u"l2"_s, u"e1"_s, u"p1"_s, u"f1"_s, u"c1"_s, u"c2"_s};
        // Types match by exact case, so "sos" is dropped like SelfReport and the empty type.
        QTest::newRow("other types and no type dropped")
            << QList<QLCustomButton> {button(u"SelfReport"_s, false, u"self"_s), button(u"sos"_s, false, u"lower"_s),
                                      button({}, false, u"none"_s), button(u"Content"_s, false, u"kept"_s)}
            << QStringList {u"kept"_s};
    }

    void sortButtons()
    {
        QFETCH(QList<QLCustomButton>, buttons);
        QFETCH(QStringList, kept);
        QCOMPARE(names(home::sortButtons(buttons)), kept);
    }

    // Of the types tried here, a classic button becomes a gradient tile with its own caption key
    // and icon for Location, Chaperone and PhoneCall, and gets no tile for CustomForm and Content.
    // A button that is not classic becomes an image tile captioned with its name, without icon or
    // colours.
    void buildButton_data()
    {
        QTest::addColumn<QLCustomButton>("input");
        QTest::addColumn<QString>("tile"); // empty: no tile
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QList<QColor>>("colors");
        // The literals are 0xAARRGGBB and fromRgba keeps the alpha byte, so opacity is compared
        // along with the colour.
        const auto c = [](QRgb from, QRgb to) { return QList<QColor> {QColor::fromRgba(from), QColor::fromRgba(to)}; };
        QTest::newRow("classic Location") << button(u"Location"_s, true) << u"checkIn/gradient"_s << u"check.svg"_s
                                          << c(0xFF98E7C6, 0xFF009959);
        QTest::newRow("classic Chaperone") << button(u"Chaperone"_s, true) << u"escortline/gradient"_s
                                           << u"safety/escortline_btn.svg"_s << c(0xFF6CBFE0, 0xFF063CFB);
        QTest::newRow("classic PhoneCall") << button(u"PhoneCall"_s, true) << u"emergencyCall/gradient"_s << u"call.svg"_s
                                           << c(0xFFFCD7AB, 0xFFFF8B00);
        QTest::newRow("classic CustomForm: none") << button(u"CustomForm"_s, true) << QString() << QString() << QList<QColor> {};
        QTest::newRow("classic Content: none") << button(u"Content"_s, true) << QString() << QString() << QList<QColor> {};
        QTest::newRow("CustomForm: image") << button(u"CustomForm"_s, false, u"Form"_s) << u"Form/image"_s << QString()
                                           << QList<QColor> {};
        QTest::newRow("no name: empty label") << button(u"Content"_s, false) << u"/image"_s << QString() << QList<QColor> {};
    }

    void buildButton()
    {
        QFETCH(QLCustomButton, input);
        QFETCH(QString, tile);
        QFETCH(QString, icon);
        QFETCH(QList<QColor>, colors);
        const std::optional<HomeTile> built = home::buildButton(input);
        QCOMPARE(built.has_value(), !tile.isEmpty());
        // A row that expects no tile ends here, before built is dereferenced.
        if (!built)
            return;
        QCOMPARE(describe({*built}).first(), tile);
        QCOMPARE(built->kind, TileKind::OrganizationButton);
        QCOMPARE(built->button, std::optional(input));
        // Only the end of the icon path is compared, which leaves its prefix free to change. The
        // empty case is tested separately because every string ends with an empty one, so a stray
        // icon on an image tile would pass endsWith().
        QVERIFY(icon.isEmpty() ? built->icon.isEmpty() : built->icon.endsWith(icon));
        QCOMPARE(built->colors, colors);
        if (!input.classic)
            QCOMPARE(built->image, input.image.value_or(QString()));
    }

    void theExampleAfterTheFeatureTiles()
    {
        // The order is Comms, the buttons as sortButtons() arranges them, then auto check-in,
        // turned on by the last argument. The classic SOS gets no tile, and the nameless Location
        // still has a caption because classic tiles take theirs from a key. Without session
        // settings there is no scheduling tile.
        const HomeIconProperties properties =
            withButtons({button(u"Content"_s, false, u"Content"_s), button(u"SOS"_s, true, u"Classic"_s),
                         button(u"SOS"_s, false, u"Help"_s), button(u"Location"_s, true)});
        QCOMPARE(describe(homeTiles(properties, std::nullopt, true)),
                 (QStringList {u"navComms/gradient"_s, u"Help/image"_s, u"checkIn/gradient"_s, u"Content/image"_s,
                               u"autoCheckInTitle/gradient"_s}));
    }

    void featureTilesFollowTheirSources_data()
    {
        QTest::addColumn<bool>("travel");
        QTest::addColumn<bool>("reports");
        QTest::addColumn<bool>("propertiesScheduling");
        QTest::addColumn<bool>("sessionScheduling");
        QTest::addColumn<QStringList>("tiles");
        const QString comms = u"navComms/gradient"_s;
        // Comms depends on none of the four switches, so it heads the list even with all of them
        // off.
        QTest::newRow("nothing") << false << false << false << false << QStringList {comms};
        QTest::newRow("all") << true << true << true << true
                             << QStringList {comms, u"travel/gradient"_s, u"scheduling/gradient"_s, u"reportTitle/gradient"_s};
        // Scheduling is the session's: a refresh that turned it on shows it once the session has it.
        QTest::newRow("scheduling only in the properties") << false << false << true << false << QStringList {comms};
        QTest::newRow("scheduling only in the session")
            << false << false << false << true << QStringList {comms, u"scheduling/gradient"_s};
    }

    void featureTilesFollowTheirSources()
    {
        QFETCH(bool, travel);
        QFETCH(bool, reports);
        QFETCH(bool, propertiesScheduling);
        QFETCH(bool, sessionScheduling);
        QFETCH(QStringList, tiles);
        HomeIconProperties properties;
        properties.travelEnabled = travel;
        properties.reportsEnabled = reports;
        properties.orgSettings.enableScheduling = propertiesScheduling;
        rest::QLOrganizationSettingsDto session;
        session.enableScheduling = sessionScheduling;
        QCOMPARE(describe(homeTiles(properties, session, false)), tiles);
    }

    void featureGradients()
    {
        HomeIconProperties properties;
        properties.travelEnabled = true;
        properties.reportsEnabled = true;
        rest::QLOrganizationSettingsDto session;
        session.enableScheduling = true;
        const QList<HomeTile> tiles = homeTiles(properties, session, true);
        // The loop below indexes kinds and expected with the position in tiles, so the count has
        // to be right first.
        QCOMPARE(tiles.size(), 5);
        // Travel and Scheduling share one gradient; only their kinds tell the two apart.
        const QList<QList<QRgb>> expected = {{0xFFB99EE7, 0xFF8106FB},
                                             {0xFF6CBFE0, 0xFF063CFB},
                                             {0xFF6CBFE0, 0xFF063CFB},
                                             {0xFFD286BD, 0xFFE53FAD},
                                             {0xFFA8CB7B, 0xFF5EA600}};
        const QList<TileKind> kinds = {TileKind::Comms, TileKind::Travel, TileKind::Scheduling, TileKind::Report,
                                       TileKind::AutoCheckIn};
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            QCOMPARE(tiles[i].kind, kinds[i]);
            QCOMPARE(tiles[i].colors, (QList<QColor> {QColor::fromRgba(expected[i][0]), QColor::fromRgba(expected[i][1])}));
        }
        QVERIFY(tiles[0].icon.endsWith(u"assets/svgs/nav_comms.svg"_s));
        QCOMPARE(tiles[0].iconWidth, 26);
    }

    // Refreshing outranks the other inputs: the button, the reports flag and auto check-in would
    // each add a tile, and even Comms is held back.
    void noTileWhileRefreshing()
    {
        HomeIconProperties properties = withButtons({button(u"Location"_s, true)});
        properties.refreshing = true;
        properties.reportsEnabled = true;
        QVERIFY(homeTiles(properties, std::nullopt, true).isEmpty());
    }

    void buttonsOnlyFromTheFirstAccountSetting()
    {
        HomeIconProperties properties = withButtons({button(u"Location"_s, true)});
        rest::QLAccountSafetySettings second;
        second.customButtons = {button(u"PhoneCall"_s, true)};
        properties.orgSettings.organizationSafetySetting->accountSafetySettings.append(second);
        // Were the two settings merged, the second one's PhoneCall would add an emergencyCall tile
        // here.
        QCOMPARE(describe(homeTiles(properties, std::nullopt, false)),
                 (QStringList {u"navComms/gradient"_s, u"checkIn/gradient"_s}));
        // An empty settings list and an absent safety setting both leave just Comms. The list is
        // cleared before the reset because the optional must hold a value to be reached through
        // ->.
        properties.orgSettings.organizationSafetySetting->accountSafetySettings.clear();
        QCOMPARE(homeTiles(properties, std::nullopt, false).size(), 1);
        properties.orgSettings.organizationSafetySetting.reset();
        QCOMPARE(homeTiles(properties, std::nullopt, false).size(), 1);
    }
};

#include "tst_home_tiles.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestHomeTiles)
