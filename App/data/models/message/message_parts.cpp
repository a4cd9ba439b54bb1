/*
 * Gives the parts of an alert their JSON keys and offers one way to derive a changed member state.
 * The parts nest: a poll holds its options, a poll result holds the chosen option, and a reply
 * holds the file and place types of message_files. Each level has its own record, so a key is
 * changed in one place for all its users.
 */
#include "data/models/message/message_parts.h"

#include "kernel/json/record_impl.h"

namespace ql::data {

QL_RECORD_DEFINE(StateModel, optional("read", &StateModel::read), optional("shared", &StateModel::shared),
                 optional("confirmed", &StateModel::confirmed), optional("confirmedAt", &StateModel::confirmedAt),
                 optional("readAt", &StateModel::readAt), optional("active", &StateModel::active));

QL_RECORD_DEFINE(SettingModel, optional("requestImage", &SettingModel::requestImage),
                 optional("requestLocation", &SettingModel::requestLocation),
                 optional("requestComment", &SettingModel::requestComment), optional("allowShare", &SettingModel::allowShare),
                 optional("requireConfirm", &SettingModel::requireConfirm));

QL_RECORD_DEFINE(ConferenceInfoModel, optional("phoneNumber", &ConferenceInfoModel::phoneNumber),
                 optional("accessCode", &ConferenceInfoModel::accessCode),
                 optional("internationalPhoneNumber", &ConferenceInfoModel::internationalPhoneNumber),
                 optional("accessPhoneNumber", &ConferenceInfoModel::accessPhoneNumber));

QL_RECORD_DEFINE(SenderModel, optional("id", &SenderModel::id), optional("firstName", &SenderModel::firstName),
                 optional("lastName", &SenderModel::lastName));

QL_RECORD_DEFINE(OptionsModel, optional("id", &OptionsModel::id), optional("text", &OptionsModel::text));

QL_RECORD_DEFINE(SurveyModel, optional("id", &SurveyModel::id), optional("question", &SurveyModel::question),
                 optional("options", &SurveyModel::options), optional("inputOptionAllowable", &SurveyModel::inputOptionAllowable),
                 optional("inputOptionType", &SurveyModel::inputOptionType));

// The chosen option is an object with an id, not a bare id, so it needs a record of its own.
QL_RECORD_DEFINE(SelectedOption, optional("id", &SelectedOption::id));

QL_RECORD_DEFINE(SurveyResultModel, optional("selectedOption", &SurveyResultModel::selectedOption),
                 optional("respondedTime", &SurveyResultModel::respondedTime));

// Replies use the same image, attachment and audio types as the alert itself.
QL_RECORD_DEFINE(ReplyMessageModel, optional("body", &ReplyMessageModel::body),
                 optional("location", &ReplyMessageModel::location), optional("images", &ReplyMessageModel::images),
                 optional("attachments", &ReplyMessageModel::attachments), optional("audios", &ReplyMessageModel::audios));

// Works on a copy, so the original state stays as it was. The parameters are tested for presence,
// not for truth: passing false sets false, and passing none keeps the old value, so a field cannot
// be cleared this way. From read false and confirmed none, copyWith(true) gives read true and
// confirmed still none; readAt and confirmedAt are not touched.
StateModel StateModel::copyWith(std::optional<bool> newRead, std::optional<bool> newConfirmed) const
{
    StateModel copy = *this;
    if (newRead)
        copy.read = newRead;
    if (newConfirmed)
        copy.confirmed = newConfirmed;
    return copy;
}

} // namespace ql::data
