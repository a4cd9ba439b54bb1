#pragma once

// The home tab's tiles: which are shown, in which order, and how each looks.

#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"
#include "ui/mobile/home/home_notifier.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace ql::home {

/// What a tile does when tapped.
enum class TileKind { Comms, Travel, Scheduling, Report, OrganizationButton, AutoCheckIn };

/// One tile. A gradient tile shows `icon` (an asset or toolkit icon address) on `colors`, from the
/// bottom-left corner to the top-right one; an image tile shows the button's Base64 PNG instead.
struct HomeTile {
    TileKind kind = TileKind::Comms;
    /// The label's localisation key, or empty when `label` is the text itself.
    QString labelKey;
    QString label;
    QString icon;
    /// Drawn at this width, scaled down to fit the box; 0 fills the box as toolkit icons do.
    int iconWidth = 0;
    QList<QColor> colors;
    /// The Base64 PNG of an image tile (empty for gradient tiles).
    QString image;
    /// The organisation button behind the tile.
    std::optional<rest::QLCustomButton> button;

    bool isImageTile() const { return !image.isEmpty() || (button && !button->classic); }
    friend bool operator==(const HomeTile&, const HomeTile&) = default;
};

/// Every tile's width for `available` logical pixels: min(100, (available − 36) / 4).
double tileWidth(double available);

/// The organisation buttons that get a tile, grouped by type: "SOS" that are not classic, then
/// "Location", "Chaperone", "PhoneCall", "CustomForm" and "Content"; the server's order within a group.
/// Other types, and buttons without a type, are dropped.
QList<rest::QLCustomButton> sortButtons(const QList<rest::QLCustomButton>& buttons);

/// The tile of one organisation button: the check-in, Escortline and emergency-call tiles for classic
/// "Location", "Chaperone" and "PhoneCall" buttons, an image tile for a button that is not classic, and
/// none for any other classic button.
std::optional<HomeTile> buildButton(const rest::QLCustomButton& button);

/// The custom buttons of the first account safety setting; none when anything on the way is missing.
QList<rest::QLCustomButton> organizationButtons(const rest::QLOrganizationSettingsDto& settings);

/// The tiles in order: Comms; Travel (the properties' travel flag); Scheduling (the session's
/// settings); Report (the properties' report flag); the organisation buttons; automatic check-in (when
/// the organisation enables it). None while the properties are refreshing.
QList<HomeTile> homeTiles(const HomeIconProperties& properties,
                          const std::optional<rest::QLOrganizationSettingsDto>& sessionSettings,
                          bool autoCheckInEnabledByOrganization);

} // namespace ql::home
