#pragma once

// The conversation's effects: on opening, the join of a chat not joined yet and the check of an
// incident chat's incident; while it is shown, marking its unread messages read (a read receipt, then
// the badge cleared). Marking read waits while the main window is hidden or minimised: the window only
// hides on close, and a chat nobody looks at must not tell its peers it was read.

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/models/ql_chat_user.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql::sm {

/// Joins the cached chat of `contextString` when it has no join time yet, then checks an incident
/// chat not marked closed (which marks it closed when its incident closed). A failure is logged.
QCoro::Task<void> conversationOpened(Ref ref, QString channel, QString contextString);

/// Marks the chat's unread messages read while the view lives and is shown: once per (member id,
/// unread set), and again whenever either changes.
class QLMarkReadEffect {
public:
    /// `windowShown`: whether the main window is shown now (a hidden one holds the first run too).
    QLMarkReadEffect(ProviderContainer& container, QString channel, QString contextString, bool windowShown);
    ~QLMarkReadEffect();
    QLMarkReadEffect(const QLMarkReadEffect&) = delete;
    QLMarkReadEffect& operator=(const QLMarkReadEffect&) = delete;

    /// Whether the main window is shown (not hidden, not minimised); a held run starts when it is.
    void setWindowShown(bool shown);
    bool windowShown() const { return m_shown; }

private:
    struct Alive {
        bool alive = true;
        /// A read receipt is under way; changes meanwhile wait for its end (`pending`).
        bool running = false;
        bool pending = false;
        QLMarkReadEffect* effect = nullptr;
    };
    void changed();
    /// A run ended: its ids are sent when `sent`; the changes that waited get their run.
    void runEnded(const QSet<QString>& ids, bool sent);
    static QCoro::Task<void> markRead(Ref ref, QString channel, QString contextString, QString userId, QSet<QString> ids,
                                      std::shared_ptr<Alive> alive);

    ProviderContainer& m_container;
    QString m_channel;
    QString m_contextString;
    bool m_shown = true;
    QString m_userId;
    QSet<QString> m_unread;
    /// The ids this member's read receipts carried already: a later run sends only the others.
    QSet<QString> m_sent;
    /// The keys of the last run; a run happens once per keys.
    std::optional<std::pair<QString, QSet<QString>>> m_ranFor;
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
    Subscription m_userSubscription;
    Subscription m_unreadSubscription;
};

} // namespace ql::sm
