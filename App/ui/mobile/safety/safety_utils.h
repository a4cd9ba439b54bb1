#pragma once

// The small lookups of a button's actions and the safety utilities the safety features share.

#include "core/http_client/country_model.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace ql {
class ExceptionHandler;
}

namespace ql::safety {

/// The first action of `button` named `name` (compared exactly), or none.
std::optional<rest::QLAction> findAction(const rest::QLCustomButton& button, const QString& name);
bool hasAction(const rest::QLCustomButton& button, const QString& name);

std::optional<rest::QLAction> getSendPhoneNumberAction(const rest::QLCustomButton& button);
std::optional<rest::QLAction> getRecordVideoAudioAction(const rest::QLCustomButton& button);
std::optional<rest::QLAction> getReportLocationAction(const rest::QLCustomButton& button);
std::optional<rest::QLAction> getTriggerIncidentAction(const rest::QLCustomButton& button);
std::optional<rest::QLAction> getAnonymousReportAction(const rest::QLCustomButton& button);

/// True when the organisation has no system SOS button, otherwise whether that button has the
/// "recordVideoAudio" action.
bool getSystemSOSVideoAudioAction(Ref ref);

/// The member's callback number from the number and the phone country: none without a number,
/// otherwise "+", the country's telephone prefix ("1" without a country) and the number.
std::optional<QString> callbackNumber(const QString& number, const std::optional<CountryModel>& country);

/// The safety utilities over the session.
struct SafetyUtils {
    /// `callbackNumber` of the session's safety phone number and safety phone country.
    static std::optional<QString> getCallbackNumber(Ref ref);
    /// The session's duress code.
    static QString getDuressCode(Ref ref);
    /// The number a request of `button` carries: the callback number when the button has the
    /// "sendPhoneNumber" action and a number is set, otherwise empty text.
    static QString requestPhoneNumber(Ref ref, const rest::QLCustomButton& button);

    /// Stores the running journey's record under "escortlineInfo": {"pinCode", "startTime" (ms),
    /// "intervalSeconds", "escortlineId", "button" (the button's own JSON object)}.
    static QCoro::Task<void> setLocalEscortline(Ref ref, QString pin, qint64 startTime, qint64 intervalSeconds,
                                                qint64 escortlineId, rest::QLCustomButton button);
    /// The stored journey record, or none when absent or not a JSON object.
    static std::optional<nlohmann::ordered_json> getLocalEscortlineInfo(Ref ref);
    static QCoro::Task<void> clearLocalEscortline(Ref ref);
    /// The journey's remaining PIN attempts, stored as decimal text under
    /// "escortlineInfoRemainingAttempts"; 0 when absent or unreadable.
    static qint64 getRemainingAttempts(Ref ref);
    static QCoro::Task<void> setRemainingAttempts(Ref ref, qint64 attempts);
};

/// Shows a failed safety call to the member (`ExceptionHandler::tell`): the handler's own text where the
/// server's code has one (not a time-out's sign-in text), else `genericErrorText`; a request that could not
/// be built is logged and shown as `genericErrorText`. Never fails. Callers read the handler before their
/// first wait.
QCoro::Task<void> showSafetyFailure(std::shared_ptr<ExceptionHandler> handler, std::exception_ptr failure,
                                    bool logoutIfRequired = true);

/// Gives the router's top page the may-pop hook `mayPop`; the top entry's id, or none when the stack is
/// empty.
std::optional<std::uint64_t> guardTopPage(ProviderContainer& container, std::function<QCoro::Task<bool>()> mayPop);

} // namespace ql::safety
