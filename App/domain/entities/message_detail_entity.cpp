/*
 * Decides how an alert is presented from its own fields and, where age or expiry matters, the time
 * a clock gives. Absent settings, states and flags are accepted throughout, so the rules also work
 * on partly filled alerts. The two expiry-bound rules share one comparison, which relies on the
 * substitute date for alerts without an expiry. Nothing here changes the alert, so each answer
 * follows the state it holds at the call.
 */
#include "domain/entities/message_detail_entity.h"

#include "core/utils/date_util.h"
#include "kernel/clock.h"

using namespace Qt::StringLiterals;

namespace ql::data {
namespace {

constexpr qint64 msPerDay = 24LL * 60 * 60 * 1000;

bool isTrue(const std::optional<bool>& value)
{
    return value.value_or(false);
}

template<typename T>
bool hasElements(const std::optional<QList<T>>& list)
{
    return list && !list->isEmpty();
}

// Now strictly before the expiry, both in whole milliseconds.
bool beforeExpiry(const MessageDetailEntity& message, const Clock& clock)
{
    return clock.nowMsSinceEpoch() < message.expiredAtTime().toMSecsSinceEpoch();
}

} // namespace

QDateTime MessageDetailEntity::createAtTime() const
{
    return QDateTime::fromMSecsSinceEpoch(createdAt.value_or(0), Qt::LocalTime);
}

QDateTime MessageDetailEntity::expiredAtTime() const
{
    // The far-off date lets beforeExpiry treat an alert without an expiry as still current.
    if (!expiredAt)
        return QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::LocalTime);
    return QDateTime::fromMSecsSinceEpoch(*expiredAt, Qt::LocalTime);
}

QString MessageDetailEntity::getTimeAgo(const DateTexts& texts) const
{
    return DateUtil::getFriendlyTime(texts, createdAt.value_or(0));
}

QList<AttachmentModel> MessageDetailEntity::otherAttachments() const
{
    QList<AttachmentModel> result;
    for (const AttachmentModel& attachment : attachments) {
        // An attachment without an id is left out here, yet richTextAttachment can still return
        // one.
        if (attachment.id && !attachment.isRichText())
            result.append(attachment);
    }
    return result;
}

std::optional<AttachmentModel> MessageDetailEntity::richTextAttachment() const
{
    for (const AttachmentModel& attachment : attachments) {
        if (attachment.isRichText())
            return attachment;
    }
    return std::nullopt;
}

bool MessageDetailEntity::showConfirm(const Clock& clock) const
{
    if (hasElements(surveys) || !(setting && isTrue(setting->requireConfirm)) || (state && isTrue(state->confirmed)))
        return false;
    // Whole days, cut toward zero: a message from the future still offers confirmation.
    const qint64 days = (clock.nowMsSinceEpoch() - createAtTime().toMSecsSinceEpoch()) / msPerDay;
    // An age of 9 days 23 hours gives 9 and still offers the button; exactly 10 days gives 10 and
    // does not. An absent createdAt counts from the epoch, so it is far too old.
    return days < 10;
}

bool MessageDetailEntity::showConfirm() const
{
    return showConfirm(Clock::system());
}

bool MessageDetailEntity::showConfirmed() const
{
    // Has no age limit, unlike showConfirm; the two exclude each other through the confirmed flag.
    return !hasElements(surveys) && setting && isTrue(setting->requireConfirm) && state && isTrue(state->confirmed);
}

bool MessageDetailEntity::showReply() const
{
    // An absent source compares unequal, so it does not block the reply.
    if (!(state && isTrue(state->active)) || source == u"RECIPIENT_APP"_s || !setting)
        return false;
    return isTrue(setting->requestComment) || isTrue(setting->requestImage) || isTrue(setting->requestLocation);
}

bool MessageDetailEntity::showPoll() const
{
    return state && isTrue(state->active) && hasElements(surveys);
}

bool MessageDetailEntity::showReplies() const
{
    // Only the first survey result is looked at; without a selected option there, the replies
    // decide.
    if (surveyResults && !surveyResults->isEmpty() && surveyResults->first().selectedOption)
        return true;
    return hasElements(replies);
}

bool MessageDetailEntity::shouldOpenMessageAutomatically(const Clock& clock) const
{
    const bool urgent = isTrue(priority) || isTrue(ittl);
    const bool read = state && isTrue(state->read);
    const bool active = state && isTrue(state->active);
    return urgent && !read && active && beforeExpiry(*this, clock);
}

bool MessageDetailEntity::shouldDisplayNotification(const Clock& clock) const
{
    // True only for an explicit false: with no state or no active flag a notification can still be
    // raised, while automatic opening needs active to be true.
    const bool inactive = state && state->active == false;
    const bool read = state && isTrue(state->read);
    return !inactive && !read && !isTrue(priority) && !isTrue(ittl) && beforeExpiry(*this, clock);
}

} // namespace ql::data
