/*
 * Reads the member's earlier answers off the watched alert for the list. Nothing is stored here:
 * the getters work on the current alert at each call, so alertChanged is their one notify signal.
 */
#include "ui/mobile/alert/forms/reply_list_state.h"

using namespace Qt::StringLiterals;

namespace ql::alerts {

std::optional<QString> ReplyListState::chosenOptionOf(const data::MessageDetailEntity& alert)
{
    if (!alert.surveys || alert.surveys->isEmpty() || !alert.surveyResults || alert.surveyResults->isEmpty())
        return std::nullopt;
    const auto& selected = alert.surveyResults->first().selectedOption;
    if (!selected || !selected->id)
        return std::nullopt;
    for (const data::OptionsModel& option : alert.surveys->first().options.value_or(QList<data::OptionsModel>())) {
        // A listed option without a text gives an empty string, not none, so hasChosenOption()
        // stays true for it.
        if (option.id == selected->id)
            return option.text.value_or(QString());
    }
    return std::nullopt;
}

QVariantList ReplyListState::replies() const
{
    QVariantList list;
    if (!alert() || !alert()->replies)
        return list;
    for (const data::ReplyMessageModel& reply : *alert()->replies) {
        const QList<data::ImageModel> images = reply.images.value_or(QList<data::ImageModel>());
        // An image without an id gives hasImage true with an empty imageId.
        list.append(QVariantMap {
            {u"body"_s, reply.body.value_or(QString())},
            {u"imageId"_s, images.isEmpty() ? QString() : images.first().id.value_or(QString())},
            {u"hasImage"_s, !images.isEmpty()},
            {u"hasLocation"_s, reply.location.has_value()},
        });
    }
    return list;
}

bool ReplyListState::empty() const
{
    // A result that names an unlisted option counts as no choice here.
    return !hasChosenOption() && (!alert() || !alert()->replies || alert()->replies->isEmpty());
}

} // namespace ql::alerts
