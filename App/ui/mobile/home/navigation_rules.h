#pragma once

// Where the home navigation is drawn, by route, session and window width, and whether it offers SOS.

#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"
#include "ql_ui_toolkit/breakpoints.h"

#include <QString>

#include <optional>

namespace ql::home {

/// The side navigation's form: none under 600 logical pixels, a rail from 600 to under 1280, a drawer
/// from 1280.
enum class SideNavigationForm { None = 0, Rail = 1, Drawer = 2 };

inline constexpr qreal kRailMinWidth = ui::Breakpoints::kMedium;
inline constexpr qreal kDrawerMinWidth = ui::Breakpoints::kExpanded;

/// The index of the SOS entry in every navigation form; it never becomes a tab.
inline constexpr int kSosIndex = 3;

SideNavigationForm sideNavigationForm(qreal maxWidth);

/// Whether a side navigation stands beside the page at `location`: never on the start, organisation
/// code, device registration, emergency, organisation sign-in and single-sign-on pages, nor without a
/// current account.
bool showsSideNavigation(const QString& location, bool hasCurrentAccount);

/// The home page's bottom bar: only under 600 wide and while no inbox message is selected.
bool showsBottomBar(qreal windowWidth, bool messageSelected);

/// SOS is offered when the settings enable the safety feature and the first account safety setting has
/// useSOS; no entry or any missing value means not.
bool isSosAllowed(const std::optional<rest::QLOrganizationSettingsDto>& settings);

} // namespace ql::home
