#pragma once

// What travels with an alert: the member's state, the sender's requests, the conference bridge, the
// sender, polls and poll answers, and earlier replies. Every member is optional; times are
// milliseconds since 1970.

#include "data/models/message/message_files.h"
#include "kernel/json/record.h"

namespace ql::data {

/// The member's state of an alert; `active` is false once the alert is no longer live.
struct StateModel {
    std::optional<bool> read;
    std::optional<bool> shared;
    std::optional<bool> confirmed;
    std::optional<qint64> confirmedAt;
    std::optional<qint64> readAt;
    std::optional<bool> active;

    /// A copy with `read` and/or `confirmed` replaced where given; the other fields kept.
    StateModel copyWith(std::optional<bool> read = std::nullopt, std::optional<bool> confirmed = std::nullopt) const;

    QL_RECORD(StateModel);
};

/// What the sender asks of the member.
struct SettingModel {
    std::optional<bool> requestImage;
    std::optional<bool> requestLocation;
    std::optional<bool> requestComment;
    std::optional<bool> allowShare;
    std::optional<bool> requireConfirm;
    QL_RECORD(SettingModel);
};

/// The conference bridge to join.
struct ConferenceInfoModel {
    std::optional<QString> phoneNumber;
    std::optional<QString> accessCode;
    std::optional<QString> internationalPhoneNumber;
    std::optional<QString> accessPhoneNumber;
    QL_RECORD(ConferenceInfoModel);
};

/// Who sent an alert.
struct SenderModel {
    std::optional<QString> id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    QL_RECORD(SenderModel);
};

/// One answer option of a poll.
struct OptionsModel {
    std::optional<QString> id;
    std::optional<QString> text;
    QL_RECORD(OptionsModel);
};

/// One poll question.
struct SurveyModel {
    std::optional<QString> id;
    std::optional<QString> question;
    std::optional<QList<OptionsModel>> options;
    std::optional<bool> inputOptionAllowable;
    std::optional<QString> inputOptionType;
    QL_RECORD(SurveyModel);
};

/// The chosen option of a poll answer.
struct SelectedOption {
    std::optional<QString> id;
    QL_RECORD(SelectedOption);
};

/// The member's answer to a poll.
struct SurveyResultModel {
    std::optional<SelectedOption> selectedOption;
    std::optional<qint64> respondedTime;
    QL_RECORD(SurveyResultModel);
};

/// One reply the member already gave to an alert.
struct ReplyMessageModel {
    std::optional<QString> body;
    std::optional<LocationModel> location;
    std::optional<QList<ImageModel>> images;
    std::optional<QList<AttachmentModel>> attachments;
    std::optional<QList<AudioModel>> audios;
    QL_RECORD(ReplyMessageModel);
};

} // namespace ql::data
