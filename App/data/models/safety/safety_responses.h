#pragma once

#include "kernel/json/record.h"

#include <QList>
#include <QString>

#include <optional>

// The answers of the safety calls and the travel-risk country reports. Every member is optional:
// absent or null reads as none and is written back as null. Integers take any JSON number, truncated.

namespace ql::data::safety {

/// Answer of a check-in.
struct CheckInResponseModel {
    std::optional<QString> id;
    QL_RECORD(CheckInResponseModel);
};

/// Answer of starting or ending a journey and of an emergency call; id is the started journey's id.
struct SafetyResponseModel {
    std::optional<qint64> id;
    QL_RECORD(SafetyResponseModel);
};

/// Answer of raising an SOS: the panic id and the live video session. token and appKey are keys,
/// masked in the text form.
struct CreatePanicResponseModel {
    std::optional<qint64> panicId;
    std::optional<QString> sessionId;
    std::optional<QString> token;
    std::optional<QString> appKey;
    QL_RECORD(CreatePanicResponseModel);
};

/// Answer of a panic's video-state change.
struct ChangePanicStateResponseModel {
    std::optional<QString> sessionId;
    std::optional<QString> state;
    std::optional<QString> archiveId;
    QL_RECORD(ChangePanicStateResponseModel);
};

/// One country's travel-risk rating.
struct SafetyCountryReportDataModel {
    std::optional<QString> countryCode;
    std::optional<QString> countryName;
    std::optional<QString> rating;
    QL_RECORD(SafetyCountryReportDataModel);
};

/// The ratings of every country.
struct SafetyCountryReportModel {
    std::optional<qint64> status;
    std::optional<qint64> code;
    std::optional<QString> message;
    std::optional<QList<SafetyCountryReportDataModel>> data;
    QL_RECORD(SafetyCountryReportModel);
};

/// One rating of the legend with its colours as the server gives them.
struct SafetyCountryReportRatingDataModel {
    std::optional<QString> rating;
    std::optional<QString> label;
    std::optional<QString> summary;
    std::optional<QString> colorLightTheme;
    std::optional<QString> colorDarkTheme;
    std::optional<QString> textColorLightTheme;
    std::optional<QString> textColorDarkTheme;
    QL_RECORD(SafetyCountryReportRatingDataModel);
};

/// The legend of the ratings.
struct SafetyCountryReportRatingModel {
    std::optional<qint64> status;
    std::optional<qint64> code;
    std::optional<QString> message;
    std::optional<QList<SafetyCountryReportRatingDataModel>> data;
    QL_RECORD(SafetyCountryReportRatingModel);
};

/// One country's report preview; data is the preview's address.
struct SafetyCountryReportPreviewModel {
    std::optional<qint64> status;
    std::optional<qint64> code;
    std::optional<QString> message;
    std::optional<QString> data;
    QL_RECORD(SafetyCountryReportPreviewModel);
};

} // namespace ql::data::safety
