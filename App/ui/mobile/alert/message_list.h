#pragma once

#include "domain/entities/message_detail_entity.h"
#include "kernel/providers/provider.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

namespace ql::alerts {

using data::MessageDetailEntityPtr;

/// The inbox: its alerts in the order of the server's answers (newer loads in front, older loads at the
/// back) and whether the load in progress is shown with the loading overlay. Alerts are shared with
/// their holders: equal lists hold the same alert objects in the same order.
struct MessageListState {
    QList<MessageDetailEntityPtr> messages;
    bool showLoading = true;

    /// "MessageListState(messages: [<id>, …], showLoading: true)"
    QString toString() const;
    friend bool operator==(const MessageListState&, const MessageListState&) = default;
};

size_t qHash(const MessageListState& state, size_t seed = 0);

/// The inbox as an asynchronous value: loading, data or error. Loading and error keep the last list as
/// their previous value, so it stays on screen. Not comparable: every publication reaches the watchers,
/// which is how cards learn of an alert marked read in place.
class MessageListValue {
public:
    static MessageListValue loading(std::optional<MessageListState> previous);
    static MessageListValue data(MessageListState state);
    static MessageListValue error(std::exception_ptr failure, std::optional<MessageListState> previous);

    bool isLoading() const { return m_phase == Phase::Loading; }
    bool hasError() const { return m_phase == Phase::Error; }
    /// Data, not loading and not failed.
    bool hasData() const { return m_phase == Phase::Data; }
    std::exception_ptr error() const { return m_error; }
    /// The data, or the previous value while loading or after a failure; none before the first value.
    const std::optional<MessageListState>& latest() const { return m_state; }
    /// The alerts of `latest()`; empty without one.
    QList<MessageDetailEntityPtr> messages() const;

private:
    enum class Phase { Loading, Data, Error };
    MessageListValue(Phase phase, std::optional<MessageListState> state, std::exception_ptr failure)
        : m_phase(phase), m_state(std::move(state)), m_error(std::move(failure))
    {
    }

    Phase m_phase;
    std::optional<MessageListState> m_state;
    std::exception_ptr m_error;
};

/// The app-wide inbox: refresh, newer and older loads, marking read, adding one alert, sign-out reset.
///
/// Loads may be in flight together (a refresh, a poll and a page load). Each computes its time from the
/// list it saw when it started; when its answer comes, an answer that a later load of the same
/// operation has already overtaken is dropped, and the answer is merged into the list held *then*,
/// skipping alerts already held, so the inbox never holds one alert twice.
class MessageList : public Notifier<MessageListValue>, public std::enable_shared_from_this<MessageList> {
public:
    static inline const QString kFindByDefault = QStringLiteral("FIND_BY_DEFAULT");
    static inline const QString kFindNewer = QStringLiteral("FIND_NEWER_BY_TIME");
    static inline const QString kFindOlder = QStringLiteral("FIND_OLDER_BY_TIME");
    static inline const QString kMarkAsRead = QStringLiteral("MARK_AS_READ");

    explicit MessageList(Ref ref);
    /// Starts with `initial` instead of the empty inbox (screens' tests).
    MessageList(Ref ref, MessageListValue initial);

    /// The empty inbox, shown loading: the first state and the state after `logout`.
    static MessageListState initialState() { return MessageListState {{}, true}; }

    /// Reloads from the start ("FIND_BY_DEFAULT", time 0); the answer replaces the list.
    QCoro::Task<QList<MessageDetailEntityPtr>> refreshMessages();
    /// Alerts newer than the first held one, put in front; not shown loading. Gives the alerts that were
    /// added (none when the answer was dropped). Only the poller calls it.
    QCoro::Task<QList<MessageDetailEntityPtr>> loadNewMessages();
    /// Alerts older than the last held one, put at the back. An empty inbox asks nothing.
    QCoro::Task<QList<MessageDetailEntityPtr>> loadMoreMessages();
    /// One load; never fails (a failure is handed to the exception handler, leaves the state in error
    /// with the list kept, and gives an empty list).
    QCoro::Task<QList<MessageDetailEntityPtr>> loadMessagesByOperation(QString operation, bool showLoading = true);

    /// Tells the server the alert was read, then marks the held alert read in place unless a load is
    /// running. A failure goes to the exception handler.
    QCoro::Task<void> markMessageAsRead(QString messageId);
    /// Fetches one alert and adds it in its place by creation time unless it is held already. Nothing
    /// while loading or before the first value.
    QCoro::Task<void> addMessageToList(QString messageId);
    /// Discards the inbox; its next use starts empty again.
    void logout();
    /// Opens the first alert of `messages` that opens by itself (fetched in full first); the list's other
    /// imminent threats then wait for their turn (`navigation::waitingThreatsProvider`). A failed fetch
    /// reaches the caller.
    QCoro::Task<void> openLastestRecentUnreadPriorityMessage(QList<MessageDetailEntityPtr> messages);

private:
    enum Kind { Default, Newer, Older, KindCount };
    static std::optional<Kind> kindOf(const QString& operation);
    QList<MessageDetailEntityPtr> held() const { return state().messages(); }
    void publish(MessageListValue value);

    Ref m_ref;
    std::uint64_t m_nextLoad = 0;
    /// Moves on at each sign-out: loads started before it are dropped.
    std::uint64_t m_epoch = 0;
    /// Per operation: the start number of the newest load whose answer was applied.
    std::array<std::optional<std::uint64_t>, KindCount> m_applied {};
};

/// The inbox of the run; its initial value is the empty inbox shown loading.
extern const NotifierProvider<MessageList> messageListProvider;

/// Opens the new-message form. This one opens nothing; the desktop start-up installs the opener of the
/// form's dialog (`DialogMessageFormOpener`).
class MessageFormOpener {
public:
    virtual ~MessageFormOpener() = default;
    virtual void showCreateMessageForm() {}
};

extern const Provider<std::shared_ptr<MessageFormOpener>> messageFormOpenerProvider;

} // namespace ql::alerts
