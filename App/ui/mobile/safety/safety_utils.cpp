/*
 * Finds a button's actions by name, builds the member's callback number, and keeps the running
 * journey's record and remaining PIN attempts in the key-value storage. A request's phone number
 * joins the first two: the button must carry the action, then the session supplies the number and
 * country. The storage functions hold no state of their own, so what they share is the two keys
 * below. The last two functions pass a failure to the exception handler and put a leave check on
 * the router's top page.
 */
#include "ui/mobile/safety/safety_utils.h"

#include "core/error_handling/exception_handler.h"
#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "kernel/providers/provider_container.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_rest_api/ql_app_exception.h"
#include "ql_ui_toolkit/toast.h"
#include "router/app_router.h"
#include "router/router_providers.h"
#include "ui/mobile/safety/safety_navigation.h"

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

const QString kEscortlineInfoKey = u"escortlineInfo"_s;
const QString kEscortlineAttemptsKey = u"escortlineInfoRemainingAttempts"_s;
const QString kSafetyFailureTag = u"Safety"_s;

} // namespace

std::optional<rest::QLAction> findAction(const rest::QLCustomButton& button, const QString& name)
{
    for (const rest::QLAction& action : button.actions) {
        if (action.name == name)
            return action;
    }
    return std::nullopt;
}

bool hasAction(const rest::QLCustomButton& button, const QString& name)
{
    return findAction(button, name).has_value();
}

std::optional<rest::QLAction> getSendPhoneNumberAction(const rest::QLCustomButton& button)
{
    return findAction(button, u"sendPhoneNumber"_s);
}

std::optional<rest::QLAction> getRecordVideoAudioAction(const rest::QLCustomButton& button)
{
    return findAction(button, u"recordVideoAudio"_s);
}

std::optional<rest::QLAction> getReportLocationAction(const rest::QLCustomButton& button)
{
    return findAction(button, u"reportLocation"_s);
}

std::optional<rest::QLAction> getTriggerIncidentAction(const rest::QLCustomButton& button)
{
    return findAction(button, u"triggerIncident"_s);
}

std::optional<rest::QLAction> getAnonymousReportAction(const rest::QLCustomButton& button)
{
    return findAction(button, u"anonymousReport"_s);
}

bool getSystemSOSVideoAudioAction(Ref ref)
{
    const auto system = systemSosButton(ref.read(session::sessionManagerChangeNotifierProvider)->getOrgSettings());
    // The empty case has to be tested first: `*system` is valid only when a button was found.
    return !system || getRecordVideoAudioAction(*system).has_value();
}

std::optional<QString> callbackNumber(const QString& number, const std::optional<CountryModel>& country)
{
    if (number.isEmpty())
        return std::nullopt;
    // The number is appended as it stands, with nothing stripped: "612345678" with a country whose
    // phone is "31" gives "+31612345678", and "+1612345678" without a country.
    return u"+"_s + (country ? country->phone : u"1"_s) + number;
}

std::optional<QString> SafetyUtils::getCallbackNumber(Ref ref)
{
    const auto session = ref.read(session::sessionManagerChangeNotifierProvider);
    return callbackNumber(session->getSafetyPhoneNumber(), session->getSafetyPhoneCountry());
}

QString SafetyUtils::getDuressCode(Ref ref)
{
    return ref.read(session::sessionManagerChangeNotifierProvider)->getDuressCode();
}

QString SafetyUtils::requestPhoneNumber(Ref ref, const rest::QLCustomButton& button)
{
    // The action is checked before the session is read, so a button without it gives empty text
    // even when the member has a number.
    if (!getSendPhoneNumberAction(button))
        return QString();
    return getCallbackNumber(std::move(ref)).value_or(QString());
}

// The text and the button are taken by value because the coroutine's frame must own them across
// the wait; a reference could outlive the caller's object.
QCoro::Task<void> SafetyUtils::setLocalEscortline(Ref ref, QString pin, qint64 startTime, qint64 intervalSeconds,
                                                  qint64 escortlineId, rest::QLCustomButton button)
{
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["pinCode"] = pin.toStdString();
    record["startTime"] = startTime;
    record["intervalSeconds"] = intervalSeconds;
    record["escortlineId"] = escortlineId;
    record["button"] = button.toJson();
    const auto storage = ref.read(session::keyValueStorageProvider);
    co_await storage->putMap(kEscortlineInfoKey, std::move(record));
}

std::optional<nlohmann::ordered_json> SafetyUtils::getLocalEscortlineInfo(Ref ref)
{
    return ref.read(session::keyValueStorageProvider)->getMap(kEscortlineInfoKey);
}

// Removes the journey's record only; the remaining attempts have their own key, which is not
// touched here.
QCoro::Task<void> SafetyUtils::clearLocalEscortline(Ref ref)
{
    const auto storage = ref.read(session::keyValueStorageProvider);
    co_await storage->remove(kEscortlineInfoKey);
}

qint64 SafetyUtils::getRemainingAttempts(Ref ref)
{
    // A read that throws counts as 0, the same answer as a missing entry, so a caller cannot tell
    // either from attempts that are used up.
    try {
        return ref.read(session::keyValueStorageProvider)->getInt(kEscortlineAttemptsKey, 0);
    } catch (const std::exception&) {
        return 0;
    }
}

QCoro::Task<void> SafetyUtils::setRemainingAttempts(Ref ref, qint64 attempts)
{
    const auto storage = ref.read(session::keyValueStorageProvider);
    co_await storage->putInt(kEscortlineAttemptsKey, attempts);
}

// The frame holds the handler through its shared pointer, so it lives until `tell` has ended even
// if the caller is gone by then.
QCoro::Task<void> showSafetyFailure(std::shared_ptr<ExceptionHandler> handler, std::exception_ptr failure, bool logoutIfRequired)
{
    // A timed-out safety call may have reached the server: the generic text, not the network one.
    co_await handler->tell(std::move(failure), kSafetyFailureTag, false, logoutIfRequired);
}

std::optional<std::uint64_t> guardTopPage(ProviderContainer& container, std::function<QCoro::Task<bool>()> mayPop)
{
    const auto router = container.read(router::appRouterProvider);
    // An empty stack has no entry to guard, so `mayPop` is dropped and the caller gets no id.
    if (!router || !router->top())
        return std::nullopt;
    // The hook is tied to this entry's id, not to whichever page is on top later; the returned id
    // lets the caller name the same entry again.
    const std::uint64_t entryId = router->top()->id;
    router->setMayPop(entryId, std::move(mayPop));
    return entryId;
}

} // namespace ql::safety
