#include "ui/mobile/safety/safety_utils.h"

#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "kernel/providers/provider_container.h"
#include "ui/mobile/safety/safety_navigation.h"

using namespace Qt::StringLiterals;

namespace ql::safety {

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
    return !system || getRecordVideoAudioAction(*system).has_value();
}

std::optional<QString> callbackNumber(const QString& number, const std::optional<CountryModel>& country)
{
    if (number.isEmpty())
        return std::nullopt;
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
    if (!getSendPhoneNumberAction(button))
        return QString();
    return getCallbackNumber(std::move(ref)).value_or(QString());
}

} // namespace ql::safety
