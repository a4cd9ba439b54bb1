/*
 * Runs an organisation's safety button: performAction picks a branch by the button's type, and the
 * check-in and emergency-call branches gather the position and send a request to the safety
 * repository. Once that request succeeds, the position goes on to location reporting. checkIn also
 * serves a running journey under other rules: no prompts, and a missing answer is returned to the
 * caller, which repeats the request. An emergency call runs its report beside the dialling, so
 * neither waits for the other's result.
 */
#include "ui/mobile/safety/safety_actions.h"

#include "core/error_handling/exception_handler.h"
#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "core/location/ql_location.h"
#include "core/location/report_location_provider.h"
#include "domain/repositories/safety_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/bidi_text.h"
#include "kernel/clock_provider.h"
#include "kernel/errors.h"
#include "kernel/net/percent_encoding.h"
#include "kernel/providers/provider_container.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_ui_toolkit/open_uri_handler.h"
#include "ql_ui_toolkit/toast.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "router/router_providers.h"
#include "ui/mobile/safety/safety_dialogs.h"
#include "ui/mobile/safety/safety_navigation.h"
#include "ui/mobile/safety/safety_utils.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

const QString kSafetyActionsTag = u"SafetyActions"_s;

// A missing country and a blank one both become empty text, so the two count alike as "no country"
// in the matching below.
QString normalizedCountry(const std::optional<QString>& country)
{
    return country.value_or(QString()).trimmed().toLower();
}

/// Whether `number` is for the emergency country; without one only numbers without a country are.
bool matchesCountry(const rest::QLEmergencyPhoneNumber& number, const std::optional<CountryModel>& country)
{
    if (!country)
        return normalizedCountry(number.country).isEmpty();
    // Both sides are trimmed and lower-cased, so a stored " GB " matches the code "gb". A number
    // without a country gives empty text and does not match a country's code.
    return normalizedCountry(number.country) == country->code.trimmed().toLower();
}

// The first match in list order wins when a country is listed twice. The pointer refers into
// `numbers`, so it must not outlive that list; null means no match.
const rest::QLEmergencyPhoneNumber* firstMatching(const QList<rest::QLEmergencyPhoneNumber>& numbers,
                                                  const std::optional<CountryModel>& country)
{
    for (const rest::QLEmergencyPhoneNumber& number : numbers) {
        if (matchesCountry(number, country))
            return &number;
    }
    return nullptr;
}

/// A request that got no answer: it may never have reached the server.
bool unanswered(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const rest::HttpFailure& http) {
        // A time-out counts as unanswered only while no response is attached: receiveTimeout
        // without one gives true, with one false. Other exceptions, such as the ArgumentError of
        // an incomplete button, give false, so checkIn reports them as refused.
        switch (http.kind()) {
        case rest::HttpFailureKind::connectionTimeout:
        case rest::HttpFailureKind::sendTimeout:
        case rest::HttpFailureKind::receiveTimeout:
        case rest::HttpFailureKind::connectionError:
            return !http.response();
        default:
            return false;
        }
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> openButtonForm(Ref ref, rest::QLCustomButton button)
{
    // A button whose incident action is absent, or carries no template, opens nothing.
    const std::optional<rest::QLAction> action = getTriggerIncidentAction(button);
    if (!action || !action->incidentTemplate)
        co_return;
    QVariantMap extra;
    extra.insert(u"button"_s, QVariant::fromValue(button));
    co_await ref.read(router::appRouterProvider)->push(u"/safety/customForm"_s, extra);
}

QCoro::Task<void> runContentButton(Ref ref, rest::QLCustomButton button)
{
    // front() on an empty list is undefined, so a button without actions has to leave here.
    if (button.actions.isEmpty())
        co_return;
    const rest::QLAction& first = button.actions.front();
    const QString hyperlink = first.hyperlink.value_or(QString());
    // The link needs both the subtype and a non-empty address; a "Hyperlink" button without an
    // address goes on to open its content instead.
    if (button.subtype == u"Hyperlink"_s && !hyperlink.isEmpty()) {
        openHyperLink(hyperlink);
        co_return;
    }
    const bool countryReport = hasAction(button, u"showCountryReport"_s);
    co_await openCustomContent(ref, button.name.value_or(QString()), first.text.value_or(QString()), countryReport);
}

} // namespace

QCoro::Task<void> SafetyActionsImpl::performAction(rest::QLCustomButton button)
{
    // The copy lives in the coroutine's own frame, so the branches below do not reach through
    // `this` after a suspension.
    const Ref ref = m_ref;
    // The type is held as its own string because the branches move `button` away.
    const QString type = button.type.value_or(QString());
    if (type == u"Location"_s) {
        co_await handleLocation(ref, std::move(button));
    } else if (type == u"PhoneCall"_s) {
        const auto session = ref.read(session::sessionManagerChangeNotifierProvider);
        co_await handlePhoneCall(ref, std::move(button), session->getOrgSettings(), session);
    } else if (type == u"Chaperone"_s) {
        co_await clickEscortline(ref, std::move(button));
    } else if (type == u"SOS"_s) {
        co_await clickSOS(ref, std::move(button));
    } else if (type == u"CustomForm"_s) {
        co_await openButtonForm(ref, std::move(button));
    } else if (type == u"Content"_s) {
        co_await runContentButton(ref, std::move(button));
    }
    // "SelfReport" and unknown types do nothing.
}

const Provider<std::shared_ptr<SafetyActions>> safetyActionsProvider("safetyActionsProvider",
                                                                     [](Ref& ref) -> std::shared_ptr<SafetyActions> {
                                                                         return std::make_shared<SafetyActionsImpl>(ref);
                                                                     });

QCoro::Task<CheckInOutcome> checkIn(Ref ref, rest::QLCustomButton button, std::optional<qint64> escortlineId,
                                    std::function<void()> onSuccess, bool isEscortline)
{
    const auto facade = ref.read(location::qlLocationProvider);
    const bool needsPrompt = co_await facade->shouldPopupUserSetting();
    // A journey goes on whatever the answer was, since its check-in must not hang on a prompt.
    // Elsewhere the prompt replaces the check-in: nothing is sent afterwards, and the member has
    // to press the button again.
    if (needsPrompt && !isEscortline) {
        co_await facade->requestCurrentLatLongWithManualPermissionPrompt();
        co_return CheckInOutcome::notSent;
    }
    const std::optional<maps::QLLatLng> position = co_await facade->requestCurrentLatLong();
    if (!position && !isEscortline) {
        const L10n& texts = Localization::current();
        const auto dialogs = ref.read(safetyDialogsProvider);
        const bool again = co_await dialogs->askRetry(texts.locationDisabledTitle() + u". "_s + texts.locationNeedsWifi());
        // A retry starts the whole check-in again, the permission question included, and its
        // outcome becomes this call's outcome. The button and callback can be moved because this
        // frame does nothing more with them.
        if (again)
            co_return co_await checkIn(ref, std::move(button), escortlineId, std::move(onSuccess), isEscortline);
        co_return CheckInOutcome::notSent;
    }

    // C++ does not allow co_await inside a catch handler, so the exception is kept here and dealt
    // with after the try block.
    std::exception_ptr failure;
    try {
        // Thrown inside the try, so an incomplete button takes the same path as a failed request
        // and is told to the member.
        if (!button.id || !button.name)
            throw ArgumentError("A check-in needs a button with an id and a name", "button");
        data::safety::CheckInRequestModel request;
        request.latitude = position ? position->latitude() : 0;
        request.longitude = position ? position->longitude() : 0;
        request.buttonId = *button.id;
        request.buttonName = *button.name;
        // Without a position the server must not take 0, 0 for where the member is.
        request.fakeGis = !position;
        request.escortlineId = escortlineId;
        request.phoneNumber = SafetyUtils::requestPhoneNumber(ref, button);
        co_await ref.read(data::safety::safetyRepositoryProvider)->checkIns(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // With a connection error and no response, a journey only logs and returns unanswered, and
        // sendJourneyCheckIn tries again after its wait. An ordinary check-in also returns
        // unanswered, but its failure has been shown by then.
        const bool noAnswer = unanswered(failure);
        // A journey's check-in without an answer is told by the journey, which sends it again.
        if (!(isEscortline && noAnswer))
            co_await showSafetyFailure(ref.read(exceptionHandlerProvider), failure);
        else
            Log::w(kSafetyActionsTag, u"Check-in failed"_s, failure);
        co_return noAnswer ? CheckInOutcome::unanswered : CheckInOutcome::refused;
    }
    // Calling an empty std::function throws, and a journey passes an empty one. The callback runs
    // before the position is reported, so the success message does not wait for that.
    if (onSuccess)
        onSuccess();
    co_await location::reportLocation(ref, position);
    co_return CheckInOutcome::sent;
}

QCoro::Task<void> handleLocation(Ref ref, rest::QLCustomButton button)
{
    // The content step is awaited first, so the check-in starts only after it finishes. It also
    // reads `button` before the move further down.
    if (const std::optional<rest::QLAction> content = getShowContentAction(button))
        co_await openCustomContent(ref, button.name.value_or(QString()), content->text.value_or(QString()), false);
    std::function<void()> onSuccess = [] { ui::Toast::instance().show(Localization::current().checkInSuccess()); };
    co_await checkIn(ref, std::move(button), std::nullopt, std::move(onSuccess));
}

QString formattedPhoneNumber(const std::optional<rest::QLEmergencyPhoneNumber>& number)
{
    return number ? number->diallingNumber() : QString();
}

std::optional<QString> emergencyNumberFor(const rest::QLCustomButton& button,
                                          const std::optional<rest::QLOrganizationSettingsDto>& settings,
                                          const std::optional<CountryModel>& emergencyCountry)
{
    // The organisation's number is worked out first as the fallback. If the emergency country is
    // "gb" and the button lists only a "us" number with no default, the organisation's choice
    // stays.
    QString candidate;
    if (settings && settings->organizationSafetySetting) {
        const rest::QLOrganizationSafetySettings& safety = *settings->organizationSafetySetting;
        if (const auto* found = firstMatching(safety.emergencyPhoneNumbers, emergencyCountry))
            candidate = formattedPhoneNumber(*found);
        else
            candidate = formattedPhoneNumber(safety.defaultEmergencyPhoneNumber);
    }
    const std::optional<rest::QLAction> dial = findAction(button, u"dialPhoneNumber"_s);
    if (!dial)
        return std::nullopt;
    if (const auto* found = firstMatching(dial->numberList, emergencyCountry))
        candidate = formattedPhoneNumber(*found);
    else if (dial->defaultNumber)
        candidate = formattedPhoneNumber(dial->defaultNumber);
    // An entry with neither country code nor digits formats to a bare "+". Clearing it makes
    // handlePhoneCall show the missing-number toast instead of dialling it.
    if (candidate == u"+"_s)
        candidate.clear();
    return candidate;
}

QCoro::Task<void> handlePhoneCall(Ref ref, rest::QLCustomButton button, std::optional<rest::QLOrganizationSettingsDto> settings,
                                  std::shared_ptr<session::SessionManager> session)
{
    if (!settings || !session)
        co_return;
    const std::optional<QString> number = emergencyNumberFor(button, settings, session->getEmergencyCountry());
    // No value means the button is not set up to dial and ends silently; an empty text means that
    // it is, but no number was found, which the member is told.
    if (!number)
        co_return;
    if (number->isEmpty()) {
        ui::Toast::instance().show(Localization::current().noEmergencyNumber());
        co_return;
    }
    // Not awaited, so a slow position or server cannot hold up the call: dialling starts after
    // kDialDelay even while the report is still under way. The button and number are passed by
    // value, so the report does not depend on this frame.
    spawn(sendLocationCallbackNumberForEmergencyCall(ref, button, *number));
    Clock* clock = ref.read(clockProvider);
    co_await clock->sleep(kDialDelay);
    co_await dial(ref, *number);
}

QCoro::Task<void> sendLocationCallbackNumberForEmergencyCall(Ref ref, rest::QLCustomButton button, QString callNumber)
{
    // Declared outside the try because its coordinates are read again after the request, which is
    // also why it is not moved into emergencyCall.
    data::safety::EmergencyCallRequestModel request;
    std::exception_ptr failure;
    try {
        std::optional<maps::QLLatLng> position;
        // Without a "reportLocation" action the position is not even asked for; the report then
        // carries 0, 0 with fakeGis true, just as when no position is found.
        if (getReportLocationAction(button))
            position = co_await ref.read(location::qlLocationProvider)->requestCurrentLatLong();
        if (!button.id || !button.name)
            throw ArgumentError("An emergency call needs a button with an id and a name", "button");
        request.latitude = position ? position->latitude() : 0;
        request.longitude = position ? position->longitude() : 0;
        request.buttonId = *button.id;
        request.buttonName = *button.name;
        request.fakeGis = !position;
        const auto session = ref.read(session::sessionManagerChangeNotifierProvider);
        if (const std::optional<CountryModel> country = session->getEmergencyCountry())
            request.userSelectedCountry = country->name;
        request.phoneNumber = SafetyUtils::requestPhoneNumber(ref, button);
        request.callNumber = callNumber;
        co_await ref.read(data::safety::safetyRepositoryProvider)->emergencyCall(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await showSafetyFailure(ref.read(exceptionHandlerProvider), failure);
        co_return;
    }
    const maps::QLLatLng sent(request.latitude, request.longitude);
    co_await location::reportLocation(ref, sent);
}

QUrl telUrl(const QString& number)
{
    QString encoded = QString::fromLatin1(net::percentEncode(number));
    // Encoding turns the leading plus into %2B, and this puts it back: "+112" becomes "%2B112",
    // then "+112", giving "tel:+112". Other reserved characters stay encoded; a raw "#" would
    // start a URL fragment and cut the number short.
    encoded.replace(u"%2B"_s, u"+"_s);
    return QUrl(u"tel:"_s + encoded, QUrl::StrictMode);
}

QCoro::Task<void> dial(Ref ref, QString number)
{
    const QUrl address = telUrl(number);
    // Stays false both when the address is not allowed and when the launch fails, so either way
    // the member gets the number to dial by hand.
    bool launched = false;
    if (ui::isAllowedExternalUrl(address))
        launched = ui::UrlLauncher::instance().launch(address);
    if (launched)
        co_return;
    Log::w(kSafetyActionsTag, u"No application dialled the emergency number "_s + number);
    const L10n& texts = Localization::current();
    co_await ref.read(safetyDialogsProvider)
        ->showNumber(texts.emergencyCall(), texts.dialEmergencyNumberByHand(), leftToRight(number));
}

void openHyperLink(const QString& address)
{
    // An exception from the opener ends here as a log line, so runContentButton finishes normally
    // after a link that could not be opened.
    try {
        ui::DesktopOpenUriHandler().open(QString(), address);
    } catch (const std::exception& error) {
        Log::w(kSafetyActionsTag, u"Not opening the button's link: "_s + QString::fromStdString(error.what()));
    }
}

} // namespace ql::safety
