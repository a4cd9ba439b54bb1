/*
 * Ties the tree of safety settings to its JSON form, through one table per struct that pairs each
 * key with a member. The organisation's settings hold the members' settings, these hold buttons,
 * and a button's actions lead to phone numbers and report forms, so one read of the outermost
 * record fills the whole tree. The only logic beyond the tables turns a phone number into the text
 * to dial.
 */
#include "ql_rest_api/models/responses/ql_safety_settings.h"

#include "kernel/json/record_impl.h"

namespace ql::rest {

QL_RECORD_DEFINE(QLEmergencyPhoneNumber, optional("country", &QLEmergencyPhoneNumber::country),
                 optional("countryCode", &QLEmergencyPhoneNumber::countryCode),
                 optional("phoneNumber", &QLEmergencyPhoneNumber::phoneNumber),
                 withDefault("authority", &QLEmergencyPhoneNumber::authority, false),
                 withDefault("ignoreValidation", &QLEmergencyPhoneNumber::ignoreValidation, false));

QString QLEmergencyPhoneNumber::diallingNumber() const
{
    // An absent number or country code counts as empty text. Country code "1" with number
    // "5550100" gives "+15550100", while "911" with authority set stays "911". Trimming touches
    // only the ends, so spaces inside the number, or between the code and the number, remain.
    const QString number = phoneNumber.value_or(QString());
    if (authority || ignoreValidation)
        return number.trimmed();
    return (u'+' + countryCode.value_or(QString()) + number).trimmed();
}

QL_RECORD_DEFINE(QLVariableOption, optional("text", &QLVariableOption::text), optional("value", &QLVariableOption::value));

// Only id and name must be present. The lists and isRequired fall back to a default, while seq,
// type, tooltip and maxLength stay unset, so a reader can tell a missing maxLength from a limit of
// 0.
QL_RECORD_DEFINE(QLFormItem, required("id", &QLFormItem::id), required("name", &QLFormItem::name),
                 withDefault("defaultValues", &QLFormItem::defaultValues, {}), optional("seq", &QLFormItem::seq),
                 optional("type", &QLFormItem::type), optional("tooltip", &QLFormItem::tooltip),
                 withDefault("isRequired", &QLFormItem::isRequired, false),
                 withDefault("variableOptions", &QLFormItem::variableOptions, {}), optional("maxLength", &QLFormItem::maxLength));

QL_RECORD_DEFINE(QLIncidentTemplate, required("id", &QLIncidentTemplate::id),
                 withDefault("formItems", &QLIncidentTemplate::formItems, {}));

// A missing numberList becomes an empty list that can be looped over without a check, but
// defaultNumber and incidentTemplate have to be tested before use.
QL_RECORD_DEFINE(QLAction, optional("name", &QLAction::name), optional("text", &QLAction::text),
                 optional("hyperlink", &QLAction::hyperlink), optional("incidentTemplate", &QLAction::incidentTemplate),
                 optional("defaultNumber", &QLAction::defaultNumber), withDefault("numberList", &QLAction::numberList, {}));

QL_RECORD_DEFINE(QLFrequency, optional("timeUnit", &QLFrequency::timeUnit), optional("duration", &QLFrequency::duration),
                 withDefault("customized", &QLFrequency::customized, false));

QL_RECORD_DEFINE(QLCustomButton, optional("id", &QLCustomButton::id), optional("name", &QLCustomButton::name),
                 optional("type", &QLCustomButton::type), optional("image", &QLCustomButton::image),
                 withDefault("actions", &QLCustomButton::actions, {}), withDefault("classic", &QLCustomButton::classic, false),
                 optional("frequency", &QLCustomButton::frequency), optional("subtype", &QLCustomButton::subtype));

// The text given to .key replaces the member's name as the JSON key. Keys are case-sensitive, so
// without it "useSOS" would not be found and the switch would stay at its default, false.
QL_RECORD_DEFINE(QLAccountSafetySettings, optional("individualAccountId", &QLAccountSafetySettings::individualAccountId),
                 withDefault("useCheckIn", &QLAccountSafetySettings::useCheckIn, false),
                 withDefault("usePanicAndEscortline", &QLAccountSafetySettings::usePanicAndEscortline, false),
                 withDefault("useEmergencyCall", &QLAccountSafetySettings::useEmergencyCall, false),
                 withDefault("useSos", &QLAccountSafetySettings::useSos, false).key("useSOS"),
                 withDefault("useEscortline", &QLAccountSafetySettings::useEscortline, false),
                 withDefault("activeForSos", &QLAccountSafetySettings::activeForSos, false).key("activeForSOS"),
                 withDefault("customButtons", &QLAccountSafetySettings::customButtons, {}));

// Switches missing from the JSON count as off, whereas a missing duration or unit stays unset
// instead of turning into 0 or empty text.
QL_RECORD_DEFINE(QLOrganizationSafetySettings,
                 withDefault("enableSafetyFeature", &QLOrganizationSafetySettings::enableSafetyFeature, false),
                 optional("duration", &QLOrganizationSafetySettings::duration),
                 optional("unit", &QLOrganizationSafetySettings::unit),
                 withDefault("allowCustomDuration", &QLOrganizationSafetySettings::allowCustomDuration, false),
                 withDefault("accountSafetySettings", &QLOrganizationSafetySettings::accountSafetySettings, {}),
                 withDefault("emergencyPhoneNumbers", &QLOrganizationSafetySettings::emergencyPhoneNumbers, {}),
                 optional("defaultEmergencyPhoneNumber", &QLOrganizationSafetySettings::defaultEmergencyPhoneNumber),
                 withDefault("enableLandingPage", &QLOrganizationSafetySettings::enableLandingPage, false));

} // namespace ql::rest
