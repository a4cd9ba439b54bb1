/*
 * Keeps unfinished replies by alert id; each change copies the table and sets it as the new state,
 * and an empty draft is stored as no entry.
 */
#include "ui/mobile/alert/forms/reply_drafts.h"

#include "kernel/providers/provider_container.h"

namespace ql::alerts {

ReplyDrafts::ReplyDrafts(Ref ref) : MemberKeptNotifier(std::move(ref)) {}

void ReplyDrafts::keep(const QString& messageId, const ReplyDraft& draft)
{
    // An unknown id reads as a default draft, so keeping an empty one for it changes nothing.
    if (messageId.isEmpty() || state().value(messageId) == draft)
        return;
    QHash<QString, ReplyDraft> next = state();
    if (draft.isEmpty())
        next.remove(messageId);
    else
        next.insert(messageId, draft);
    setState(std::move(next));
}

void ReplyDrafts::sent(const QString& messageId, const ReplyDraft& sent)
{
    // A draft changed since the send differs from what was sent and stays.
    if (state().contains(messageId) && state().value(messageId) == sent)
        keep(messageId, {});
}

const NotifierProvider<ReplyDrafts> replyDraftsProvider("replyDraftsProvider",
                                                        [](Ref& ref) { return std::make_shared<ReplyDrafts>(ref); });

} // namespace ql::alerts
