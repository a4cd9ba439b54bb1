#include "ui/mobile/alert/forms/reply_drafts.h"

#include "core/http_client/session_providers.h"
#include "kernel/providers/provider_container.h"

namespace ql::alerts {
namespace {

std::optional<QString> signedInAccount(const Ref& ref)
{
    try {
        const auto account = ref.read(session::sessionManagerChangeNotifierProvider)->currentAccount();
        return account ? account->id() : std::nullopt;
    } catch (...) {
        return std::nullopt; // no session loaded: nobody is signed in
    }
}

} // namespace

ReplyDrafts::ReplyDrafts(Ref ref) : Notifier<QHash<QString, ReplyDraft>>({}), m_ref(std::move(ref))
{
    m_account = signedInAccount(m_ref);
    try {
        m_ref.listen(session::sessionManagerChangeNotifierProvider, [this](const auto&, const auto&) { followAccount(); });
    } catch (...) {
        // No session: nothing to follow.
    }
}

void ReplyDrafts::followAccount()
{
    const std::optional<QString> account = signedInAccount(m_ref);
    if (account == m_account)
        return;
    m_account = account;
    if (!state().isEmpty())
        setState({});
}

void ReplyDrafts::keep(const QString& messageId, const ReplyDraft& draft)
{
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
    if (state().contains(messageId) && state().value(messageId) == sent)
        keep(messageId, {});
}

const NotifierProvider<ReplyDrafts> replyDraftsProvider("replyDraftsProvider",
                                                        [](Ref& ref) { return std::make_shared<ReplyDrafts>(ref); });

} // namespace ql::alerts
