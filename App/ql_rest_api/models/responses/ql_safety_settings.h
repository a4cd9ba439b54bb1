#pragma once

// The safety sub-tree of the organisation settings: switches, emergency numbers, the member's buttons
// and their report forms. Kinds stay plain text; every list defaults to empty.

#include "kernel/json/record.h"

namespace ql::rest {

/// An emergency number.
struct QLEmergencyPhoneNumber {
    std::optional<QString> country;
    std::optional<QString> countryCode;
    std::optional<QString> phoneNumber;
    bool authority = false;
    bool ignoreValidation = false;
    QL_RECORD(QLEmergencyPhoneNumber);

    /// What is dialled: the number alone when `authority` or `ignoreValidation` is set, otherwise "+",
    /// the country code and the number; trimmed either way.
    QString diallingNumber() const;
};

/// One choice of a form item.
struct QLVariableOption {
    std::optional<QString> text;
    std::optional<QString> value;
    QL_RECORD(QLVariableOption);
};

/// One field of a report form.
struct QLFormItem {
    qint64 id = 0;
    QString name;
    QList<QString> defaultValues;
    std::optional<qint64> seq;
    std::optional<QString> type;
    std::optional<QString> tooltip;
    bool isRequired = false;
    QList<QLVariableOption> variableOptions;
    std::optional<qint64> maxLength;
    QL_RECORD(QLFormItem);
};

/// The report form behind a button.
struct QLIncidentTemplate {
    qint64 id = 0;
    QList<QLFormItem> formItems;
    QL_RECORD(QLIncidentTemplate);
};

/// One action of a button.
struct QLAction {
    std::optional<QString> name;
    std::optional<QString> text;
    std::optional<QString> hyperlink;
    std::optional<QLIncidentTemplate> incidentTemplate;
    std::optional<QLEmergencyPhoneNumber> defaultNumber;
    QList<QLEmergencyPhoneNumber> numberList;
    QL_RECORD(QLAction);
};

/// The repeat interval of a button.
struct QLFrequency {
    std::optional<QString> timeUnit;
    std::optional<qint64> duration;
    bool customized = false;
    QL_RECORD(QLFrequency);
};

/// One safety button.
struct QLCustomButton {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> type;
    std::optional<QString> image;
    QList<QLAction> actions;
    bool classic = false;
    std::optional<QLFrequency> frequency;
    std::optional<QString> subtype;
    QL_RECORD(QLCustomButton);
};

/// The member's safety settings ("useSOS" and "activeForSOS" on the wire).
struct QLAccountSafetySettings {
    std::optional<QString> individualAccountId;
    bool useCheckIn = false;
    bool usePanicAndEscortline = false;
    bool useEmergencyCall = false;
    bool useSos = false;
    bool useEscortline = false;
    bool activeForSos = false;
    QList<QLCustomButton> customButtons;
    QL_RECORD(QLAccountSafetySettings);
};

/// The organisation's safety settings.
struct QLOrganizationSafetySettings {
    bool enableSafetyFeature = false;
    std::optional<qint64> duration;
    std::optional<QString> unit;
    bool allowCustomDuration = false;
    QList<QLAccountSafetySettings> accountSafetySettings;
    QList<QLEmergencyPhoneNumber> emergencyPhoneNumbers;
    std::optional<QLEmergencyPhoneNumber> defaultEmergencyPhoneNumber;
    bool enableLandingPage = false;
    QL_RECORD(QLOrganizationSafetySettings);
};

} // namespace ql::rest
