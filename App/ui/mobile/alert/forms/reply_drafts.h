#pragma once

#include "core/http_client/member_kept_state.h"
#include "kernel/providers/provider.h"
#include "ui/mobile/alert/forms/form_attachments.h"

#include <QHash>
#include <QString>

#include <optional>

namespace ql::alerts {

/// What the member entered in the reply form of one alert and has not sent yet.
struct ReplyDraft {
    QString comment;
    /// Empty: no photo.
    QString photoPath;
    std::optional<AttachedPosition> position;

    bool isEmpty() const { return comment.isEmpty() && photoPath.isEmpty() && !position; }
    friend bool operator==(const ReplyDraft&, const ReplyDraft&) = default;
};

/// The reply drafts of the signed-in member, by alert id: a reply form opened again for its alert (after an
/// alert opened by itself replaced it, or the sheet was closed) shows what was entered. A sent reply's draft
/// goes; all go when the signed-in account changes (a sign-out).
class ReplyDrafts : public session::MemberKeptNotifier<QHash<QString, ReplyDraft>> {
public:
    explicit ReplyDrafts(Ref ref);

    ReplyDraft draft(const QString& messageId) const { return state().value(messageId); }
    /// Keeps `draft` for `messageId`; an empty draft removes it.
    void keep(const QString& messageId, const ReplyDraft& draft);
    /// Removes the draft of `messageId` if it is still `sent` (the member may have entered more meanwhile).
    void sent(const QString& messageId, const ReplyDraft& sent);
};

extern const NotifierProvider<ReplyDrafts> replyDraftsProvider;

} // namespace ql::alerts
