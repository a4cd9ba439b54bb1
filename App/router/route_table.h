#pragma once

#include "platform/app_links/app_link.h"
#include "router/app_router.h"

#include <QObject>

#include <functional>
#include <vector>

namespace ql::router {

/// The page that stands in for a screen a later feature brings: it shows the route and its arguments.
inline constexpr auto kPlaceholderPage = "qrc:/qt/qml/Quillorane/Router/RoutePlaceholder.qml";
inline constexpr auto kSplashPage = "qrc:/qt/qml/Quillorane/SplashPage/SplashPage.qml";
inline constexpr auto kCompanyCodePage = "qrc:/qt/qml/Quillorane/Login/CompanyCodePage.qml";
inline constexpr auto kCompanyLoginPage = "qrc:/qt/qml/Quillorane/Login/CompanyLoginPage.qml";
inline constexpr auto kSsoLoginPage = "qrc:/qt/qml/Quillorane/Login/SsoLoginPage.qml";
inline constexpr auto kDeviceRegistrationPage = "qrc:/qt/qml/Quillorane/Login/DeviceRegistrationPage.qml";
inline constexpr auto kWebViewPage = "qrc:/qt/qml/Quillorane/UiToolkit/WebViewPage.qml";
inline constexpr auto kHomePage = "qrc:/qt/qml/Quillorane/Home/HomePage.qml";
inline constexpr auto kEmergencyDetailPage = "qrc:/qt/qml/Quillorane/DesktopPages/EmergencyDetailPage.qml";
inline constexpr auto kCreateMessagePage = "qrc:/qt/qml/Quillorane/AlertForms/CreateMessagePage.qml";
inline constexpr auto kAccountPage = "qrc:/qt/qml/Quillorane/Settings/AccountPage.qml";
inline constexpr auto kAboutPage = "qrc:/qt/qml/Quillorane/Settings/AboutPage.qml";
inline constexpr auto kLanguagePage = "qrc:/qt/qml/Quillorane/Settings/LanguagePage.qml";
inline constexpr auto kThemePage = "qrc:/qt/qml/Quillorane/Settings/ThemePage.qml";
inline constexpr auto kLocationSettingsPage = "qrc:/qt/qml/Quillorane/Settings/LocationSettingsPage.qml";
inline constexpr auto kNotificationSettingPage = "qrc:/qt/qml/Quillorane/Settings/NotificationSettingPage.qml";
inline constexpr auto kSupportPage = "qrc:/qt/qml/Quillorane/Support/SupportPage.qml";
inline constexpr auto kSosPage = "qrc:/qt/qml/Quillorane/Safety/SOSPage.qml";
inline constexpr auto kEscortlineExplanationPage = "qrc:/qt/qml/Quillorane/Safety/EscortlineExplanationPage.qml";
inline constexpr auto kEscortlineSetPinCodePage = "qrc:/qt/qml/Quillorane/Safety/EscortlineSetPinCodePage.qml";
inline constexpr auto kEscortlineCheckInTimePage = "qrc:/qt/qml/Quillorane/Safety/EscortlineCheckInTimePage.qml";
inline constexpr auto kEscortlineActivePage = "qrc:/qt/qml/Quillorane/Safety/EscortlineActivePage.qml";
inline constexpr auto kCustomContentPage = "qrc:/qt/qml/Quillorane/Safety/CustomContentPage.qml";
inline constexpr auto kSafetySettingSelectCountryPage = "qrc:/qt/qml/Quillorane/Safety/SafetySettingSelectCountryPage.qml";
inline constexpr auto kCountryReportPage = "qrc:/qt/qml/Quillorane/Safety/CountryReportPage.qml";
inline constexpr auto kCustomFormPage = "qrc:/qt/qml/Quillorane/Safety/CustomFormPage.qml";
inline constexpr auto kSafetySettingPage = "qrc:/qt/qml/Quillorane/Safety/SafetySettingPage.qml";
inline constexpr auto kSafetySettingDuressCodePage = "qrc:/qt/qml/Quillorane/Safety/SafetySettingDuressCodePage.qml";
inline constexpr auto kCustomFormConfirmPage = "qrc:/qt/qml/Quillorane/Safety/CustomFormConfirmPage.qml";
inline constexpr auto kCalendarPage = "qrc:/qt/qml/Quillorane/Scheduling/CalendarPage.qml";
inline constexpr auto kManageUnavailabilityPage = "qrc:/qt/qml/Quillorane/Scheduling/ManageUnavailabilityPage.qml";
inline constexpr auto kMakeUnavailabilityPage = "qrc:/qt/qml/Quillorane/Scheduling/MakeUnavailabilityPage.qml";
inline constexpr auto kUnavailabilityCalendarPage = "qrc:/qt/qml/Quillorane/Scheduling/UnavailabilityCalendarPage.qml";
inline constexpr auto kReplacementsPage = "qrc:/qt/qml/Quillorane/Scheduling/ReplacementsPage.qml";
inline constexpr auto kReplacementsOrganizationPage = "qrc:/qt/qml/Quillorane/Scheduling/ReplacementsOrganizationPage.qml";
inline constexpr auto kTravelItinerariesPage = "qrc:/qt/qml/Quillorane/Travel/TravelItinerariesPage.qml";
inline constexpr auto kItineraryDetailsPage = "qrc:/qt/qml/Quillorane/Travel/ItineraryDetailsPage.qml";

/// Every route of the app, in matching order, followed by `extraRoutes` (the chat routes).
std::vector<Route> appRoutes(std::vector<Route> extraRoutes = {});

/// The organisation code a "/companyCode" extra carries: the "companycode" query parameter of the
/// address text, decoded as links' query values are ("+" is a blank), or none.
QString companyCodeFromExtra(const QVariant& extra);

/// The "/companyCode" extra that carries `code`: the query "companycode" set to the encoded code
/// ("?companycode=A%20B"). Screens that open organisation-code entry build it here.
QString companyCodeExtra(const QString& code);

/// A link "/deviceRegistration" takes: "orgId", "contactId", "time" and "key" all present and not empty.
bool isDeviceRegistrationLink(const platform::AppLink& link);

/// What the logged-out redirect does before it sends the member to organisation-code entry.
struct LoggedOutSteps {
    std::function<QCoro::Task<void>()> logoutIncidentZone;
    std::function<QCoro::Task<void>()> logoutAutoCheckIn;
    std::function<QCoro::Task<void>()> configureBackgroundLocation;
};

/// The redirect to "/companyCode" while `loggedOut()` holds true and the location is not exactly
/// "/companyCode". It clears the flag with `clearLoggedOut` before its first await.
Redirect loggedOutRedirect(std::function<bool()> loggedOut, std::function<void()> clearLoggedOut, LoggedOutSteps steps);

} // namespace ql::router
