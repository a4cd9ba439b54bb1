/*
 * Maps the app's paths to page builders and supplies the redirect that sends a logged-out member
 * to the company code page. appRoutes stores the builders without running them; each turns a
 * RouteState into a PageSpec, a page address with the properties the page starts with. Builders
 * decode path parameters and read extras by type, and a TypeError leaves the builder when a value
 * does not fit. PINs and duress codes are wrapped in SecretText before they enter the properties.
 * loggedOutRedirect works apart from the table and clears the logged-out flag before it awaits its
 * steps.
 */
#include "router/route_table.h"

#include "data/models/scheduling/staff_substitution.h"
#include "data/models/travel/travel_itineraries.h"
#include "kernel/net/percent_encoding.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"
#include "router/route_extras.h"
#include "router/secret_text.h"

#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace ql::router {

namespace {

using rest::QLCompanyCodeDto;
using rest::QLCustomButton;
using data::scheduling::StaffSubstitution;
using data::travel::Itinerary;

/// A short text of an argument for the placeholder page.
QVariant shown(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("none");
    // Built-in types that convert to text are shown by value, such as true or 42. A type
    // registered by the app, or one with no text form such as a map, is shown by its type name
    // instead.
    if (value.canConvert<QString>() && value.metaType().id() < QMetaType::User)
        return value.toString();
    return QString::fromLatin1(value.metaType().name());
}

PageSpec placeholder(const RouteState& state, const QString& page, QVariantMap arguments = {})
{
    QVariantMap parameters;
    for (auto it = state.pathParameters.cbegin(); it != state.pathParameters.cend(); ++it)
        parameters.insert(it.key(), it.value());
    // Inserted after the path parameters, so an argument of the same name replaces the path's
    // value in the shown list.
    for (auto it = arguments.cbegin(); it != arguments.cend(); ++it)
        parameters.insert(it.key(), shown(it.value()));
    // The page gets the arguments themselves as properties too, next to their texts under
    // "parameters". The four names set below win over an argument of the same name.
    QVariantMap properties = arguments;
    properties.insert(QStringLiteral("pageName"), page);
    properties.insert(QStringLiteral("route"), state.pattern);
    properties.insert(QStringLiteral("location"), state.location);
    properties.insert(QStringLiteral("parameters"), parameters);
    return {QString::fromLatin1(kPlaceholderPage), properties};
}

template<typename T>
QVariant optionalValue(const std::optional<T>& value)
{
    // An invalid QVariant reaches QML as undefined, which lets a page tell an absent value from
    // false, 0 or an empty text.
    return value ? QVariant::fromValue(*value) : QVariant();
}

/// A page built without arguments.
Route page(const char* pattern, const char* url)
{
    // The address is captured as a QString, so the route owns its text and does not depend on the
    // pointer passed in.
    return {QString::fromLatin1(pattern), [url = QString::fromLatin1(url)](const RouteState&) { return PageSpec {url, {}}; }};
}

/// "button" required, "escortlineId" optional: the SOS page of both SOS paths.
PageSpec sosPage(const RouteState& state)
{
    // An absent extra throws here, before any key is read. The journey number stays undefined when
    // absent, while the two flags fall back to false, so a map with just the button is enough.
    const QVariantMap map = extraMap(state);
    const auto button = requiredExtra<QLCustomButton>(map, QStringLiteral("button"));
    const auto journey = optionalExtra<qint64>(map, QStringLiteral("escortlineId"));
    // "showOnly": the page shows the SOS as it stands and starts nothing (a notification's tap).
    const auto showOnly = optionalExtra<bool>(map, QStringLiteral("showOnly"));
    // "unattended": the SOS the page raises comes from nothing the member did (a journey that ran out).
    const auto unattended = optionalExtra<bool>(map, QStringLiteral("unattended"));
    return PageSpec {QString::fromLatin1(kSosPage),
                     {{QStringLiteral("button"), QVariant::fromValue(button)},
                      {QStringLiteral("escortlineId"), optionalValue(journey)},
                      {QStringLiteral("showOnly"), showOnly.value_or(false)},
                      {QStringLiteral("unattended"), unattended.value_or(false)}}};
}

/// A custom form's page from its required "button".
PageSpec formButtonPage(const RouteState& state, const QString& url)
{
    // Shared by the form and its confirming page, whose routes differ in the page address alone. A
    // missing or wrongly typed button throws, so neither page is built without one.
    const auto button = requiredExtra<QLCustomButton>(extraMap(state), QStringLiteral("button"));
    return PageSpec {url, {{QStringLiteral("button"), QVariant::fromValue(button)}}};
}

QString decodedParameter(const RouteState& state, const QString& name)
{
    // A value such as "a%20b" becomes "a b". A broken escape must not keep the page from opening,
    // so the decoder's exception ends here.
    try {
        return net::percentDecode(state.pathParameters.value(name).toString().toUtf8());
    } catch (const std::exception&) {
        // Not valid percent-encoding: the text as it came.
        return state.pathParameters.value(name).toString();
    }
}

} // namespace

// Takes the company code out of an address or a bare query. An absent extra, a text without a
// question mark, a query without the name and a malformed query all give an empty text. An extra
// that is not text throws TypeError, since that read stands outside the try block.
QString companyCodeFromExtra(const QVariant& extra)
{
    const auto text = optionalExtra<QString>({{QStringLiteral("extra"), extra}}, QStringLiteral("extra"));
    if (!text)
        return {};
    const qsizetype question = text->indexOf(u'?');
    if (question < 0)
        return {};
    // For "x?companycode=AB%20C#top" the text after the question mark is "companycode=AB%20C#top";
    // cutting at the hash leaves "companycode=AB%20C", which decodes to "AB C". The cut comes
    // before decoding, so a hash written as %23 inside the code survives.
    QString query = text->mid(question + 1);
    if (const qsizetype hash = query.indexOf(u'#'); hash >= 0)
        query.truncate(hash);
    try {
        // The first "companycode" wins when the name comes twice, and the comparison is
        // case-sensitive.
        for (const auto& [name, value] : net::decodeForm(query.toUtf8()))
            if (name == QStringLiteral("companycode"))
                return value;
    } catch (const std::exception&) {
    }
    return {};
}

QString companyCodeExtra(const QString& code)
{
    // The leading question mark is needed: companyCodeFromExtra looks for one and gives an empty
    // text without it. The code is encoded because that function decodes the query as a form.
    return QStringLiteral("?companycode=") + QString::fromLatin1(net::percentEncode(code));
}

bool isDeviceRegistrationLink(const platform::AppLink& link)
{
    // One empty value is enough to refuse: a link whose "time" is empty is turned down even when
    // the other three are filled. This looks at presence alone, not at whether the values fit
    // together.
    for (const char* name : {"orgId", "contactId", "time", "key"}) {
        if (link.queryText(QString::fromLatin1(name)).isEmpty())
            return false;
    }
    return true;
}

std::vector<Route> appRoutes(std::vector<Route> extraRoutes)
{
    // The builders run when a page is built, not here, so a wrong extra shows up on navigation and
    // not while the table is made. The two SOS paths share one builder and so accept the same
    // extras.
    std::vector<Route> routes {
        {QStringLiteral("/"),
         [](const RouteState&) {
             return PageSpec {QString::fromLatin1(kSplashPage), {}};
         }},
        {QStringLiteral("/home"),
         [](const RouteState&) {
             return PageSpec {QString::fromLatin1(kHomePage), {}};
         }},
        {QStringLiteral("/sos"), sosPage},
        {QStringLiteral("/url/:title/:url"),
         [](const RouteState& state) {
             // Title and address travel inside the path, so both are decoded: an address part
             // written as "a%2Fb" reaches the page as "a/b".
             return PageSpec {QString::fromLatin1(kWebViewPage),
                              {{QStringLiteral("title"), decodedParameter(state, QStringLiteral("title"))},
                               {QStringLiteral("url"), decodedParameter(state, QStringLiteral("url"))}}};
         }},
        page("/travel", kTravelItinerariesPage),
        {QStringLiteral("/message"),
         [](const RouteState&) {
             return PageSpec {QString::fromLatin1(kCreateMessagePage), {}};
         }},
        {QStringLiteral("/travel/details"),
         [](const RouteState& state) {
             // The itinerary is the whole extra, not a value inside a map; anything else, null
             // included, throws.
             const auto itinerary = requiredWholeExtra<Itinerary>(state);
             return PageSpec {QString::fromLatin1(kItineraryDetailsPage),
                              {{QStringLiteral("itinerary"), QVariant::fromValue(itinerary)}}};
         }},
        page("/calendar", kCalendarPage),
        page("/manageUnavailability", kManageUnavailabilityPage),
        {QStringLiteral("/makeUnavailability"),
         [](const RouteState& state) {
             // No extra is allowed and gives undefined. A list of another type throws instead of
             // being converted.
             const auto list = optionalWholeExtra<QList<StaffSubstitution>>(state);
             return PageSpec {QString::fromLatin1(kMakeUnavailabilityPage),
                              {{QStringLiteral("substitutions"), optionalValue(list)},
                               // A fresh form key at every build.
                               {QStringLiteral("formKey"), QUuid::createUuid().toString(QUuid::WithoutBraces)}}};
         }},
        {QStringLiteral("/replacements"),
         [](const RouteState& state) {
             // A pair of a text (required) and a Boolean: a two-element list.
             const auto pair = requiredWholeExtra<QVariantList>(state);
             // Checked before the two elements are read by index below.
             if (pair.size() != 2)
                 throw TypeError("Extra is not a pair");
             // Naming the elements lets the keyed reads check them: a list of "x" and null gives
             // the text "x" and an undefined flag, while a null first element throws.
             const QVariantMap map {{QStringLiteral("first"), pair[0]}, {QStringLiteral("second"), pair[1]}};
             const auto text = requiredExtra<QString>(map, QStringLiteral("first"));
             const auto flag = optionalExtra<bool>(map, QStringLiteral("second"));
             return PageSpec {QString::fromLatin1(kReplacementsPage),
                              {{QStringLiteral("text"), text},
                               {QStringLiteral("flag"), optionalValue(flag)},
                               // A new scroll controller at every build.
                               {QStringLiteral("scrollKey"), QUuid::createUuid().toString(QUuid::WithoutBraces)}}};
         }},
        page("/unavailbilityCalendars", kUnavailabilityCalendarPage),
        {QStringLiteral("/replacementsOrganization"),
         [](const RouteState& state) {
             // Must be a QStringList: a QVariantList that holds texts is another type and throws.
             const auto list = requiredWholeExtra<QStringList>(state);
             return PageSpec {QString::fromLatin1(kReplacementsOrganizationPage), {{QStringLiteral("organizations"), list}}};
         }},
        {QStringLiteral("/companyCode"),
         [](const RouteState& state) {
             // The page opens without an extra too; the code is then empty.
             return PageSpec {QString::fromLatin1(kCompanyCodePage),
                              {{QStringLiteral("companycode"), companyCodeFromExtra(state.extra)}}};
         }},
        {QStringLiteral("/ssoLogin"),
         [](const RouteState& state) {
             const QVariantMap map = extraMap(state);
             // Passed on with its type unchecked, while the company code info beside it must be a
             // QLCompanyCodeDto. As it is read first, the error names this key when both are
             // missing.
             const QVariant organization = requiredPresent(map, QStringLiteral("organizationModel"));
             const auto info = requiredExtra<QLCompanyCodeDto>(map, QStringLiteral("companyCodeInfoModel"));
             return PageSpec {QString::fromLatin1(kSsoLoginPage),
                              {{QStringLiteral("organizationModel"), organization},
                               {QStringLiteral("companyCodeInfoModel"), QVariant::fromValue(info)}}};
         }},
        {QStringLiteral("/quilloraneLogin/:organizationId"),
         [](const RouteState& state) {
             return PageSpec {QString::fromLatin1(kCompanyLoginPage),
                              {{QStringLiteral("organizationId"), decodedParameter(state, QStringLiteral("organizationId"))}}};
         }},
        {QStringLiteral("/device_registration"),
         [](const RouteState& state) {
             // Accepts the address as text or as a QUrl. Text is converted first, since the typed
             // read below compares types exactly and would refuse it.
             QVariant uri = state.extra;
             if (uri.metaType() == QMetaType::fromType<QString>())
                 uri = QUrl(uri.toString());
             // The whole-extra reads take a RouteState and the given one is const, so a fresh one
             // carries the converted value. They read nothing but its extra, so the other members
             // can stay at their defaults.
             RouteState asAddress;
             asAddress.extra = uri;
             const auto address = requiredWholeExtra<QUrl>(asAddress);
             return PageSpec {QString::fromLatin1(kDeviceRegistrationPage), {{QStringLiteral("uri"), address}}};
         }},
        {QStringLiteral("/emergency/:messageId"),
         [](const RouteState& state) {
             // The path alone carries what the page needs; an extra is ignored.
             return PageSpec {QString::fromLatin1(kEmergencyDetailPage),
                              {{QStringLiteral("messageId"), decodedParameter(state, QStringLiteral("messageId"))}}};
         }},
        {QStringLiteral("/reply/map"),
         [](const RouteState& state) {
             // The map itself is required, though each of the keys read from it may be absent.
             const QVariantMap map = extraMap(state);
             // The page's names differ from the extra's: "from" becomes useCallback and "location"
             // becomes initialLocation. The callback is passed on as it came, with no type check,
             // and is undefined when absent.
             return placeholder(
                 state, QStringLiteral("MessageLocationPage"),
                 {{QStringLiteral("useCallback"), optionalValue(optionalExtra<bool>(map, QStringLiteral("from")))},
                  {QStringLiteral("initialLocation"), optionalValue(optionalExtra<QString>(map, QStringLiteral("location")))},
                  {QStringLiteral("callback"), map.value(QStringLiteral("callback"))}});
         }},
        page("/notification", kNotificationSettingPage),
        page("/about", kAboutPage),
        page("/account", kAccountPage),
        page("/support", kSupportPage),
        page("/language", kLanguagePage),
        page("/location", kLocationSettingsPage),
        page("/theme", kThemePage),
        {QStringLiteral("/safetyCustomContent"),
         [](const RouteState& state) {
             const QVariantMap map = extraMap(state);
             const auto title = optionalExtra<QString>(map, QStringLiteral("title"));
             const auto content = optionalExtra<QString>(map, QStringLiteral("rtfContent"));
             const bool isCountryReport = optionalExtra<bool>(map, QStringLiteral("isCountryReport")).value_or(false);
             // An absent or null flag counts as false and leads to the custom content page. Both
             // pages get the same property names, with an empty text where the title or the
             // content is absent.
             if (!isCountryReport)
                 return PageSpec {QString::fromLatin1(kCustomContentPage),
                                  {{QStringLiteral("title"), title.value_or(QString())},
                                   {QStringLiteral("rtfContent"), content.value_or(QString())},
                                   {QStringLiteral("pageName"), QStringLiteral("CustomContentPage")}}};
             return PageSpec {QString::fromLatin1(kCountryReportPage),
                              {{QStringLiteral("title"), title.value_or(QString())},
                               {QStringLiteral("rtfContent"), content.value_or(QString())},
                               {QStringLiteral("pageName"), QStringLiteral("CountryReportPage")}}};
         }},
        page("/safetySetting", kSafetySettingPage),
        // The first visit's duress code reaches the confirming visit as an opaque handle.
        {QStringLiteral("/safetySetting/create_duress_code"),
         [](const RouteState& state) {
             // Pushed without extras on the first visit.
             const bool none = !state.extra.isValid() || state.extra.isNull();
             // extraMap throws on an absent extra, so an empty map stands in and the code comes
             // out as none. An extra that is present but is not a map still throws.
             const auto code = optionalExtra<QString>(none ? QVariantMap() : extraMap(state), QStringLiteral("code"));
             // Without a code the property is undefined, which is how the page can tell the first
             // visit from the confirming one.
             return PageSpec {QString::fromLatin1(kSafetySettingDuressCodePage),
                              {{QStringLiteral("code"), code ? QVariant::fromValue(SecretText(*code)) : QVariant()}}};
         }},
        {QStringLiteral("/safetySetting/select_country"),
         [](const RouteState& state) {
             // An empty map is enough, but no extra at all throws. selectCountryType goes to the
             // page without a type check.
             const QVariantMap map = extraMap(state);
             // Every member is optional: without a type the page only closes.
             return PageSpec {QString::fromLatin1(kSafetySettingSelectCountryPage),
                              {{QStringLiteral("selectedCountry"),
                                optionalExtra<QString>(map, QStringLiteral("selectedCountry")).value_or(QString())},
                               {QStringLiteral("showCountryCode"),
                                optionalExtra<bool>(map, QStringLiteral("showCountryCode")).value_or(false)},
                               {QStringLiteral("selectCountryType"), map.value(QStringLiteral("selectCountryType"))},
                               {QStringLiteral("pageName"), QStringLiteral("SafetySettingSelectCountryPage")}}};
         }},
        {QStringLiteral("/safety/escortline_explanation"),
         [](const RouteState& state) {
             const auto button = requiredExtra<QLCustomButton>(extraMap(state), QStringLiteral("button"));
             return PageSpec {QString::fromLatin1(kEscortlineExplanationPage),
                              {{QStringLiteral("button"), QVariant::fromValue(button)}}};
         }},
        // The PIN reaches the journey pages as an opaque handle: QML cannot read it.
        {QStringLiteral("/safety/escortline_set_pin_code"),
         [](const RouteState& state) {
             // The PIN may be absent here, unlike on the check-in and active pages, where a
             // missing one throws. The button is required on all three.
             const QVariantMap map = extraMap(state);
             const auto button = requiredExtra<QLCustomButton>(map, QStringLiteral("button"));
             const auto pin = optionalExtra<QString>(map, QStringLiteral("pin"));
             return PageSpec {QString::fromLatin1(kEscortlineSetPinCodePage),
                              {{QStringLiteral("pin"), pin ? QVariant::fromValue(SecretText(*pin)) : QVariant()},
                               {QStringLiteral("button"), QVariant::fromValue(button)}}};
         }},
        {QStringLiteral("/safety/escortline_checkin_time"),
         [](const RouteState& state) {
             // Both values are required, so this page cannot be built without a PIN. The PIN is
             // read first, so the error names it when both are missing.
             const QVariantMap map = extraMap(state);
             const auto pin = requiredExtra<QString>(map, QStringLiteral("pin"));
             const auto button = requiredExtra<QLCustomButton>(map, QStringLiteral("button"));
             return PageSpec {QString::fromLatin1(kEscortlineCheckInTimePage),
                              {{QStringLiteral("pin"), QVariant::fromValue(SecretText(pin))},
                               {QStringLiteral("button"), QVariant::fromValue(button)}}};
         }},
        {QStringLiteral("/safety/sos"), sosPage},
        {QStringLiteral("/safety/escortline_active"),
         [](const RouteState& state) {
             // All four values are required. Numbers from QML may arrive as reals: an interval of
             // 30.0 is read as 30, while 30.5 throws because it is not whole.
             const QVariantMap map = extraMap(state);
             const auto button = requiredExtra<QLCustomButton>(map, QStringLiteral("button"));
             const auto pin = requiredExtra<QString>(map, QStringLiteral("pin"));
             const auto journey = requiredExtra<qint64>(map, QStringLiteral("escortlineId"));
             const auto interval = requiredExtra<qint64>(map, QStringLiteral("interval"));
             return PageSpec {QString::fromLatin1(kEscortlineActivePage),
                              {{QStringLiteral("button"), QVariant::fromValue(button)},
                               {QStringLiteral("pin"), QVariant::fromValue(SecretText(pin))},
                               {QStringLiteral("escortlineId"), journey},
                               {QStringLiteral("interval"), interval}}};
         }},
        {QStringLiteral("/safety/customForm"),
         [](const RouteState& state) { return formButtonPage(state, QString::fromLatin1(kCustomFormPage)); }},
        {QStringLiteral("/safety/customFormConfirm"),
         [](const RouteState& state) { return formButtonPage(state, QString::fromLatin1(kCustomFormConfirmPage)); }},
    };
    // Added after the built-in routes, in the order given. The vector came by value, so moving its
    // routes out leaves a vector the caller kept unchanged.
    for (Route& route : extraRoutes)
        routes.push_back(std::move(route));
    return routes;
}

namespace {

// A plain coroutine with its inputs by value: nothing it uses dies while it waits.
QCoro::Task<std::optional<QString>> redirectWhenLoggedOut(std::function<bool()> loggedOut, std::function<void()> clearLoggedOut,
                                                          LoggedOutSteps steps, QString location)
{
    // On the company code page the flag is left set, so a later evaluation at another location
    // still redirects.
    if (!loggedOut() || location == QStringLiteral("/companyCode"))
        co_return std::nullopt;
    // Cleared before the first await, so an evaluation during the awaits does not redirect again.
    clearLoggedOut();
    // The steps run one after another, and one that is not set is skipped. The new location is
    // returned after the last has finished; an exception from a step goes to the awaiter, and the
    // steps after it do not run.
    if (steps.logoutIncidentZone)
        co_await steps.logoutIncidentZone();
    if (steps.logoutAutoCheckIn)
        co_await steps.logoutAutoCheckIn();
    if (steps.configureBackgroundLocation)
        co_await steps.configureBackgroundLocation();
    co_return QStringLiteral("/companyCode");
}

} // namespace

// The callbacks are copied into the redirect and again into each evaluation, so whatever they
// refer to must outlive both the redirect and an evaluation still waiting on a step.
Redirect loggedOutRedirect(std::function<bool()> loggedOut, std::function<void()> clearLoggedOut, LoggedOutSteps steps)
{
    // This lambda is not a coroutine itself: it calls one, which keeps its own copies of the
    // callbacks. A coroutine lambda would reach its captures through the lambda object, which may
    // be gone by the time a step resumes it.
    return [loggedOut, clearLoggedOut, steps](QString location) {
        return redirectWhenLoggedOut(loggedOut, clearLoggedOut, steps, std::move(location));
    };
}

} // namespace ql::router
