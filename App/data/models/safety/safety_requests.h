#pragma once

#include "kernel/json/record.h"

#include <QList>
#include <QString>

#include <optional>

// The request bodies of the safety calls. They are only written: every member is always written in
// field order, an absent value as null. Coordinates are degrees; 0 and 0 stand for "no position".

namespace ql::data::safety {

/// Body of a manual or automatic check-in.
struct CheckInRequestModel {
    double latitude = 0;
    double longitude = 0;
    qint64 buttonId = 0;
    QString buttonName;
    bool fakeGis = false;
    /// The running journey the check-in belongs to.
    std::optional<qint64> escortlineId;
    std::optional<QString> phoneNumber;
    QL_RECORD(CheckInRequestModel);

    /// The check-in sent while automatic check-in is on: button -1, no journey, no phone number.
    static CheckInRequestModel automatic(double latitude, double longitude);
};

/// Body of raising an SOS.
struct CreatePanicRequestModel {
    double latitude = 0;
    double longitude = 0;
    qint64 buttonId = 0;
    QString buttonName;
    std::optional<qint64> escortlineId;
    /// Record the SOS with video and audio.
    bool archive = false;
    bool fakeGis = false;
    QString title;
    QString message;
    QString phoneNumber;
    QL_RECORD(CreatePanicRequestModel);
};

/// Body of a panic's video-state change: "START" with the session id, "STOP" with the archive id.
struct ChangePanicStateRequestModel {
    std::optional<QString> archiveId;
    std::optional<QString> sessionId;
    QString operation;
    QL_RECORD(ChangePanicStateRequestModel);

    static ChangePanicStateRequestModel start(const QString& sessionId);
    static ChangePanicStateRequestModel stop(const QString& archiveId);
};

/// Body of starting a journey. Made with create(), which sets serverHandled from interval and timeUnit.
struct CreateEscortlineRequestModel {
    double latitude = 0;
    double longitude = 0;
    qint64 buttonId = 0;
    QString buttonName;
    bool fakeGis = false;
    std::optional<QString> phoneNumber;
    qint64 interval = 0;
    /// "MINUTES" or "SECONDS".
    QString timeUnit;
    /// The current account's device id.
    QString deviceId;
    bool serverHandled = false;
    QL_RECORD(CreateEscortlineRequestModel);

    /// True when the server runs the journey's check-ins: the unit is not "SECONDS" and the interval is
    /// over 60.
    static bool isServerHandled(qint64 interval, const QString& timeUnit);
    static CreateEscortlineRequestModel create(double latitude, double longitude, qint64 buttonId, const QString& buttonName,
                                               const std::optional<QString>& phoneNumber, qint64 interval,
                                               const QString& timeUnit, const QString& deviceId);
};

/// Body of ending a journey.
struct StopEscortlineRequestModel {
    double latitude = 0;
    double longitude = 0;
    qint64 buttonId = 0;
    QString buttonName;
    bool fakeGis = false;
    QL_RECORD(StopEscortlineRequestModel);
};

/// Body of reporting a call for help. fakeGis is true with 0 and 0 when no position is reported.
struct EmergencyCallRequestModel {
    double latitude = 0;
    double longitude = 0;
    qint64 buttonId = 0;
    QString buttonName;
    bool fakeGis = false;
    /// The member's emergency country, when one is set.
    std::optional<QString> userSelectedCountry;
    QString phoneNumber;
    /// The number being called.
    QString callNumber;
    QL_RECORD(EmergencyCallRequestModel);
};

/// The answer to one item of a custom report form.
struct FormItemSubmit {
    qint64 id = 0;
    QString name;
    /// The answers, in order; always written, possibly empty.
    QList<QString> values;
    QL_RECORD(FormItemSubmit);
};

/// Where a custom report form was sent from; 0 and 0 when no position could be had.
struct FormSubmitLocation {
    double lat = 0;
    double lon = 0;
    QL_RECORD(FormSubmitLocation);
};

/// The answers of one custom report form. location is written as null when absent.
struct FormSubmitParam {
    qint64 buttonId = 0;
    /// The incident template id in decimal, empty when the button triggers none.
    QString incidentTemplateId;
    bool anonymousReport = false;
    QList<FormItemSubmit> formItems;
    std::optional<FormSubmitLocation> location;
    /// Empty when the button does not send the phone number.
    QString phoneNumber;
    QL_RECORD(FormSubmitParam);
};

} // namespace ql::data::safety
