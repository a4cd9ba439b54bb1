#include "ui/mobile/home/home_tiles.h"

#include "domain/entities/safety_switches.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::home {

namespace {

const QString kNavComms = u"qrc:/qt/qml/Quillorane/Home/assets/svgs/nav_comms.svg"_s;
const QString kEscortline = u"qrc:/qt/qml/Quillorane/Home/assets/svgs/safety/escortline_btn.svg"_s;

QString toolkitIcon(const QString& name)
{
    return u"qrc:/qt/qml/Quillorane/UiToolkit/icons/"_s + name + u".svg"_s;
}

HomeTile gradientTile(TileKind kind, QString labelKey, QString icon, int iconWidth, QRgb from, QRgb to)
{
    HomeTile tile;
    tile.kind = kind;
    tile.labelKey = std::move(labelKey);
    tile.icon = std::move(icon);
    tile.iconWidth = iconWidth;
    tile.colors = {QColor::fromRgba(from), QColor::fromRgba(to)};
    return tile;
}

} // namespace

double tileWidth(double available)
{
    return std::min(100.0, (available - 36) / 4);
}

QList<rest::QLCustomButton> sortButtons(const QList<rest::QLCustomButton>& buttons)
{
    static const QStringList order = {u"SOS"_s, u"Location"_s, u"Chaperone"_s, u"PhoneCall"_s, u"CustomForm"_s, u"Content"_s};
    QList<rest::QLCustomButton> sorted;
    for (const QString& type : order) {
        for (const rest::QLCustomButton& button : buttons) {
            if (button.type != type)
                continue;
            if (type == u"SOS"_s && button.classic)
                continue;
            sorted.append(button);
        }
    }
    return sorted;
}

std::optional<HomeTile> buildButton(const rest::QLCustomButton& button)
{
    std::optional<HomeTile> tile;
    if (!button.classic) {
        tile.emplace();
        tile->kind = TileKind::OrganizationButton;
        tile->label = button.name.value_or(QString());
        tile->image = button.image.value_or(QString());
    } else if (button.type == u"Location"_s) {
        tile = gradientTile(TileKind::OrganizationButton, u"checkIn"_s, toolkitIcon(u"check"_s), 0, 0xFF98E7C6, 0xFF009959);
    } else if (button.type == u"Chaperone"_s) {
        tile = gradientTile(TileKind::OrganizationButton, u"escortline"_s, kEscortline, 26, 0xFF6CBFE0, 0xFF063CFB);
    } else if (button.type == u"PhoneCall"_s) {
        tile = gradientTile(TileKind::OrganizationButton, u"emergencyCall"_s, toolkitIcon(u"call"_s), 0, 0xFFFCD7AB, 0xFFFF8B00);
    }
    if (tile)
        tile->button = button;
    return tile;
}

QList<rest::QLCustomButton> organizationButtons(const rest::QLOrganizationSettingsDto& settings)
{
    const rest::QLAccountSafetySettings* account = safety::firstAccountSafetySettings(settings);
    return account ? account->customButtons : QList<rest::QLCustomButton> {};
}

QList<HomeTile> homeTiles(const HomeIconProperties& properties,
                          const std::optional<rest::QLOrganizationSettingsDto>& sessionSettings,
                          bool autoCheckInEnabledByOrganization)
{
    QList<HomeTile> tiles;
    if (properties.refreshing)
        return tiles;
    tiles.append(gradientTile(TileKind::Comms, u"navComms"_s, kNavComms, 26, 0xFFB99EE7, 0xFF8106FB));
    if (properties.travelEnabled)
        tiles.append(gradientTile(TileKind::Travel, u"travel"_s, toolkitIcon(u"flight"_s), 0, 0xFF6CBFE0, 0xFF063CFB));
    if (sessionSettings && sessionSettings->enableScheduling) {
        tiles.append(
            gradientTile(TileKind::Scheduling, u"scheduling"_s, toolkitIcon(u"calendar_month"_s), 0, 0xFF6CBFE0, 0xFF063CFB));
    }
    if (properties.reportsEnabled)
        tiles.append(gradientTile(TileKind::Report, u"reportTitle"_s, toolkitIcon(u"announcement"_s), 0, 0xFFD286BD, 0xFFE53FAD));
    for (const rest::QLCustomButton& button : sortButtons(organizationButtons(properties.orgSettings))) {
        if (std::optional<HomeTile> tile = buildButton(button))
            tiles.append(std::move(*tile));
    }
    if (autoCheckInEnabledByOrganization) {
        tiles.append(
            gradientTile(TileKind::AutoCheckIn, u"autoCheckInTitle"_s, toolkitIcon(u"done_all"_s), 0, 0xFFA8CB7B, 0xFF5EA600));
    }
    return tiles;
}

} // namespace ql::home
