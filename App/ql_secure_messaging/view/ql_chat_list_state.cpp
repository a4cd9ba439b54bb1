/*
 * Turns the chat engine's provider values into properties that QML can bind to, for the list page
 * and the parts of each row. The page subscribes to the chat list, and show() passes each result
 * to the row model, which works out the smallest row changes it can signal by comparing channels.
 * The row states start when QML sets their channel (the badge also needs its context string), then
 * recompute on provider changes and emit one shared signal. Page actions are coroutines spawned
 * from plain invokable methods.
 */
#include "ql_secure_messaging/view/ql_chat_list_state.h"

#include "kernel/async/spawn.h"
#include "kernel/bidi_text.h"
#include "kernel/clock_provider.h"
#include "kernel/errors.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_secure_messaging/components/ql_generic_error.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/l10n/ql_chat_l10n_provider.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/state/ql_content_state.h"
#include "ql_secure_messaging/view/ql_chat_list_navigation.h"
#include "ql_ui_toolkit/busy_action.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

const QString kChatListBadgeTag = u"QLChatListBadge"_s;

/// Whether a row shows the same (its roles are equal).
bool sameRow(const QLConversation& a, const QLConversation& b)
{
    // These are the four fields that data() serves. A role added to the model has to be compared
    // here too, or its change would not be signalled to the view.
    return a.dto.channel == b.dto.channel && a.dto.contextString == b.dto.contextString && a.dto.channelName == b.dto.channelName
           && a.dto.chatType == b.dto.chatType;
}

std::shared_ptr<const QLChatL10n> chatListTexts(ProviderContainer& container)
{
    try {
        return container.read(qlChatL10nProvider);
    } catch (...) {
        return nullptr; // no chat texts installed: the rows show what needs none
    }
}

QCoro::Task<void> refreshChatList(ProviderContainer* container)
{
    // Goes through the notifier's own refresh, while retryChatList invalidates the providers and
    // waits for the list to be built again.
    co_await container->notifier(qLChatListContentStateProvider)->refresh();
}

QCoro::Task<void> retryChatList(ProviderContainer* container)
{
    co_await retryButtonRefreshList(container->read(screenRefProvider));
}

} // namespace

QString chatListTitle(const QString& name, qsizetype participants)
{
    // "Night shift" with 3 participants becomes "Night shift (3)"; with 0 or 1 the name stands
    // alone. The name is isolated so that right-to-left text in it does not reorder the count.
    if (participants > 1)
        return isolated(name) + u" ("_s + QString::number(participants) + u')';
    return name;
}

QLChatListAvatars chatListAvatars(const ChatUserSet& users)
{
    QLChatListAvatars avatars;
    const qsizetype count = users.size();
    avatars.shown = users.mid(0, std::min<qsizetype>(count, 4));
    if (count == 0)
        avatars.shape = QLChatListAvatarsShape::none;
    else if (count == 1)
        avatars.shape = QLChatListAvatarsShape::single;
    else if (count == 2)
        avatars.shape = QLChatListAvatarsShape::pair;
    else if (count == 3)
        avatars.shape = QLChatListAvatarsShape::triangle;
    else
        avatars.shape = QLChatListAvatarsShape::grid;
    // Beyond four users the fourth place goes to the counter, so three are shown: 4 users give
    // four avatars and no text, 5 give three and "+2", 6 give three and "+3".
    if (count > 4) {
        avatars.shown = users.mid(0, 3);
        avatars.moreText = u"+"_s + QString::number(count - 3);
    }
    return avatars;
}

QVariantMap chatUserMap(const ChatUser& user)
{
    return {{u"id"_s, user.id},
            {u"firstName"_s, user.firstName.value_or(QString())},
            {u"lastName"_s, user.lastName.value_or(QString())},
            {u"isActive"_s, isActive(user)}};
}

int chatListBadgeCount(qsizetype unread, qsizetype failed)
{
    return int(unread + failed);
}

QCoro::Task<void> retryButtonRefreshList(Ref ref)
{
    // Both providers are invalidated before the future is taken, so the wait is for the new load
    // and not for the result being retried.
    ref.invalidate(qLAllUnreadMessageStateProvider);
    ref.invalidate(qLChatListContentStateProvider);
    co_await ref.notifier(qLChatListContentStateProvider)->future();
}

QLocale chatScreensLocale()
{
    return QLocale(Localization::current().localeName());
}

// --- the rows ---

int QLChatListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_chats.size());
}

QVariant QLChatListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_chats.size())
        return {};
    const rest::QLChatInfoDto& chat = m_chats[index.row()].dto;
    switch (role) {
    case ChannelRole:
        return chat.channel;
    case ContextStringRole:
        return chat.contextString;
    case ChannelNameRole:
        return chat.channelName;
    case ChatTypeRole:
        return int(chat.chatType);
    default:
        return {};
    }
}

QHash<int, QByteArray> QLChatListModel::roleNames() const
{
    // Delegates bind to these names, so renaming one breaks the QML that uses it.
    return {{ChannelRole, "channel"},
            {ContextStringRole, "contextString"},
            {ChannelNameRole, "channelName"},
            {ChatTypeRole, "chatType"}};
}

void QLChatListModel::update(const QList<QLConversation>& listed)
{
    // Rows are told apart by channel; a channel listed twice shows once.
    QList<QLConversation> next;
    // Serves twice: it drops repeats while `next` is built, where the first occurrence wins, and
    // then tells which held rows are gone.
    QSet<QString> nextChannels;
    for (const QLConversation& chat : listed) {
        if (!nextChannels.contains(chat.dto.channel)) {
            nextChannels.insert(chat.dto.channel);
            next.append(chat);
        }
    }
    const qsizetype countBefore = m_chats.size();

    // Rows that are gone, in runs from the bottom.
    for (qsizetype end = m_chats.size(); end > 0;) {
        if (nextChannels.contains(m_chats[end - 1].dto.channel)) {
            --end;
            continue;
        }
        qsizetype first = end - 1;
        while (first > 0 && !nextChannels.contains(m_chats[first - 1].dto.channel))
            --first;
        // Qt takes an inclusive last row, hence end - 1, and the list may change only between the
        // begin and end calls.
        beginRemoveRows({}, int(first), int(end - 1));
        m_chats.remove(first, end - first);
        endRemoveRows();
        end = first;
    }
    // From here each held row is also in `next`, so what remains is order, content and new chats.
    QSet<QString> held;
    for (const QLConversation& chat : std::as_const(m_chats))
        held.insert(chat.dto.channel);

    // Then row by row: kept in place (changed when it shows something else), moved up, or new.
    for (qsizetype at = 0; at < next.size();) {
        const QLConversation& wanted = next[at];
        if (at < m_chats.size() && m_chats[at].dto.channel == wanted.dto.channel) {
            const bool changed = !sameRow(m_chats[at], wanted);
            // Stored even when the row looks the same, because openChat() passes on the whole
            // conversation and not just the fields of the roles.
            m_chats[at] = wanted;
            if (changed)
                Q_EMIT dataChanged(index(int(at)), index(int(at)));
            ++at;
            continue;
        }
        if (!held.contains(wanted.dto.channel)) {
            // Neighbouring new chats are gathered so that the view gets one insertion for the run.
            qsizetype end = at + 1;
            while (end < next.size() && !held.contains(next[end].dto.channel))
                ++end;
            beginInsertRows({}, int(at), int(end - 1));
            for (qsizetype i = at; i < end; ++i) {
                m_chats.insert(i, next[i]);
                // Keeps the set in step with the rows, since later passes use it to tell a move
                // from an insertion.
                held.insert(next[i].dto.channel);
            }
            endInsertRows();
            at = end;
            continue;
        }
        // The channel is held but not at `at`, and rows before `at` carry other channels because
        // `next` has no repeats. It must therefore be further down, and the search needs no bound.
        qsizetype from = at + 1;
        while (m_chats[from].dto.channel != wanted.dto.channel)
            ++from;
        // Moves go upwards, so Qt's destination row is the final index `at`. A downward move would
        // need the index after the target instead.
        beginMoveRows({}, int(from), int(from), {}, int(at));
        QLConversation moved = m_chats.takeAt(from);
        // `at` is not advanced: the next pass finds the row in place and signals it if its content
        // changed as well.
        m_chats.insert(at, std::move(moved));
        endMoveRows();
    }
    if (m_chats.size() != countBefore)
        Q_EMIT countChanged();
}

// --- the page ---

QLChatListViewState::QLChatListViewState(QObject* parent) : QLChatListViewState(qmlProviderContainer(), parent) {}

QLChatListViewState::QLChatListViewState(ProviderContainer* container, QObject* parent) : QObject(parent), m_container(container)
{
    listen();
}

QLChatListViewState::~QLChatListViewState() = default;

void QLChatListViewState::listen()
{
    if (!m_container)
        return;
    m_memberId = m_container->read(qlChatUserProvider).id;
    const auto list = m_container->notifier(qLChatListContentStateProvider);
    const ChatSegmentSet& segments = list->selectedSegments();
    // The starting segment follows the filter the engine already has: incidents alone give 1,
    // while chats alone, both or neither give 0.
    m_selectedSegment = segments.contains(ChatSegments::incidents) && !segments.contains(ChatSegments::chats) ? 1 : 0;
    m_list = m_container->listen(
        qLChatListContentStateProvider,
        [this](const std::optional<AsyncValue<QList<QLConversation>>>&, const AsyncValue<QList<QLConversation>>& next) {
            show(next);
        },
        true);
}

void QLChatListViewState::show(const AsyncValue<QList<QLConversation>>& state)
{
    const bool loading = state.isLoading();
    const bool failed = state.hasError();
    const QString errorKind = asyncViewState(state).errorKind;
    const QString errorText = failed ? QString::fromStdString(describe(state.error())) : QString();
    // While loading, the previous conversations stay, so a refresh does not empty the list. Once
    // loading has ended, a state without a value does empty it.
    if (!loading)
        m_conversations = state.hasValue() ? state.value() : QList<QLConversation>();
    // The rows are brought up to date before chatsChanged, so QML that reacts to the end of
    // loading finds the new rows.
    m_rows->update(m_conversations);
    // A reordered list (a chat's newest message) changes rows only.
    if (loading == m_loading && failed == m_failed && errorKind == m_errorKind && errorText == m_errorText)
        return;
    m_loading = loading;
    m_failed = failed;
    m_errorKind = errorKind;
    m_errorText = errorText;
    Q_EMIT chatsChanged();
}

void QLChatListViewState::setOrganizationId(const QString& organizationId)
{
    if (m_organizationId == organizationId)
        return;
    m_organizationId = organizationId;
    Q_EMIT organizationIdChanged();
}

void QLChatListViewState::selectSegment(int segment)
{
    // Selecting the current segment again does not filter anew, and values other than 0 and 1 are
    // ignored.
    if (!m_container || segment < 0 || segment > 1 || segment == m_selectedSegment)
        return;
    // Set and signalled before filtering, so list changes caused by the filter meet the new
    // segment.
    m_selectedSegment = segment;
    Q_EMIT selectedSegmentChanged();
    m_container->notifier(qLChatListContentStateProvider)
        ->filterFor({segment == 1 ? ChatSegments::incidents : ChatSegments::chats});
}

void QLChatListViewState::refresh(const QJSValue& done)
{
    if (!m_container)
        return;
    // The page is passed as a QPointer, which becomes null if the page is destroyed while the
    // refresh runs.
    spawn(ui::runThenCallDone(QPointer<QObject>(this), refreshChatList(m_container), done));
}

void QLChatListViewState::retry(const QJSValue& done)
{
    if (!m_container)
        return;
    spawn(ui::runThenCallDone(QPointer<QObject>(this), retryChatList(m_container), done));
}

void QLChatListViewState::openChat(int index)
{
    if (!m_container || index < 0 || index >= m_rows->count())
        return;
    // The index counts model rows, so the chat must come from the model and not from
    // m_conversations, which can hold repeats. With A A B loaded, row 1 is B, but the second
    // conversation is A.
    spawn(chatListOpenChat(m_container->read(screenRefProvider), m_organizationId, m_rows->chats().at(index)));
}

void QLChatListViewState::openNewChat()
{
    if (m_container)
        spawn(chatListOpenNewChat(m_container->read(screenRefProvider)));
}

void QLChatListViewState::openAwaySettings()
{
    if (m_container)
        spawn(chatListOpenAwaySettings(m_container->read(screenRefProvider), m_organizationId));
}

// --- a row's title and preview ---

QLChatListRowState::QLChatListRowState(QObject* parent) : QLChatListRowState(qmlProviderContainer(), parent) {}

QLChatListRowState::QLChatListRowState(ProviderContainer* container, QObject* parent) : QObject(parent), m_container(container) {}

QLChatListRowState::~QLChatListRowState() = default;

void QLChatListRowState::setChannel(const QString& channel)
{
    // The channel starts empty, so the check for an active subscription lets a first call with an
    // empty channel through; comparing the text alone would skip it.
    if (m_channel == channel && m_name.active())
        return;
    m_channel = channel;
    Q_EMIT channelChanged();
    if (!m_container)
        return;
    const auto refresh = [this](const auto&, const auto&) { update(); };
    // Assigning replaces the subscriptions of the former channel. The callbacks capture this
    // object and belong to its members, so they do not outlast it.
    m_name = m_container->listen(QLChatNameStateFamily(m_channel), refresh);
    m_users = m_container->listen(QLSecureMessagingUsersStateFamily(m_channel), refresh);
    m_content = m_container->listen(QLSecureMessagingContentStateFamily(m_channel), refresh);
    // Listening throws when the texts provider cannot be read. The row then goes on without it and
    // still gets its title.
    try {
        m_texts = m_container->listen(qlChatL10nProvider, refresh);
    } catch (...) {
        m_texts = {}; // no chat texts installed
    }
    // These subscriptions only report later changes to update(), so the first values are read
    // here.
    update();
}

void QLChatListRowState::update()
{
    if (!m_container)
        return;
    const QString name = m_container->read(QLChatNameStateFamily(m_channel));
    const AsyncValue<ChatUserSet> users = m_container->read(QLSecureMessagingUsersStateFamily(m_channel));
    // Participants that are still loading or have failed count as 0, which leaves the plain name
    // until they arrive.
    m_title = chatListTitle(name, users.hasValue() ? users.value().size() : 0);

    // Cleared first, so that a chat without a newest message or without texts does not keep the
    // preview of the former channel.
    m_preview.clear();
    const std::shared_ptr<const QLChatL10n> texts = chatListTexts(*m_container);
    const std::optional<ChatViewMessage> newest =
        getFirstContentMessage(m_container->read(QLSecureMessagingContentStateFamily(m_channel)));
    if (newest && texts) {
        try {
            m_preview = textContentWithName(*newest, *texts, m_container->read(qlChatUserProvider));
        } catch (...) {
            m_preview.clear(); // a kind without a preview
        }
    }
    Q_EMIT changed();
}

// --- a row's leading avatars ---

QLChatListAvatarsState::QLChatListAvatarsState(QObject* parent) : QLChatListAvatarsState(qmlProviderContainer(), parent) {}

QLChatListAvatarsState::QLChatListAvatarsState(ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{
}

QLChatListAvatarsState::~QLChatListAvatarsState() = default;

void QLChatListAvatarsState::setChannel(const QString& channel)
{
    // As for the row's title, a repeated channel is skipped only while its subscription is active.
    if (m_channel == channel && m_users.active())
        return;
    m_channel = channel;
    Q_EMIT channelChanged();
    if (!m_container)
        return;
    m_users = m_container->listen(
        QLSecureMessagingUsersStateFamily(m_channel),
        [this](const std::optional<AsyncValue<ChatUserSet>>&, const AsyncValue<ChatUserSet>& next) { show(next); }, true);
}

void QLChatListAvatarsState::show(const AsyncValue<ChatUserSet>& state)
{
    m_loading = state.isLoading();
    m_failed = state.hasError();
    // A value is shown whenever the state has one, even during loading. Without one the default
    // (no shape, no users) replaces the avatars of the former channel.
    m_avatars = state.hasValue() ? chatListAvatars(state.value()) : QLChatListAvatars {};
    Q_EMIT changed();
}

QVariantList QLChatListAvatarsState::users() const
{
    QVariantList users;
    // Follows the order of `shown`, so QML can match each user to its place in the shape.
    for (const ChatUser& user : m_avatars.shown)
        users.append(chatUserMap(user));
    return users;
}

// --- a row's last message time ---

QLChatListTimeState::QLChatListTimeState(QObject* parent) : QLChatListTimeState(qmlProviderContainer(), parent) {}

QLChatListTimeState::QLChatListTimeState(ProviderContainer* container, QObject* parent) : QObject(parent), m_container(container)
{
}

QLChatListTimeState::~QLChatListTimeState() = default;

void QLChatListTimeState::setChannel(const QString& channel)
{
    if (m_channel == channel && m_timestamp.active())
        return;
    m_channel = channel;
    Q_EMIT channelChanged();
    if (!m_container)
        return;
    const auto refresh = [this](const auto&, const auto&) { update(); };
    m_timestamp = m_container->listen(QLChatLastMessageTimestampStateFamily(m_channel), refresh);
    try {
        m_texts = m_container->listen(qlChatL10nProvider, refresh);
    } catch (...) {
        m_texts = {};
    }
    // Computes the first label; later ones come from a change of the timestamp or of the texts.
    update();
}

void QLChatListTimeState::update()
{
    if (!m_container)
        return;
    m_time = m_container->read(QLChatLastMessageTimestampStateFamily(m_channel));
    m_label.clear();
    const std::shared_ptr<const QLChatL10n> texts = chatListTexts(*m_container);
    // With a time but no texts, `hasTime` is true and the label stays empty.
    if (m_time && texts) {
        // The present and the message time are both turned into local time, so they are compared
        // in the member's own time zone.
        const QDateTime now = m_container->read(clockProvider)->now().toLocalTime();
        m_label = formatComparing(now, m_time->toLocalTime(), *texts, chatScreensLocale());
    }
    Q_EMIT changed();
}

// --- a row's badge ---

QLChatListBadgeState::QLChatListBadgeState(QObject* parent) : QLChatListBadgeState(qmlProviderContainer(), parent) {}

QLChatListBadgeState::QLChatListBadgeState(ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{
}

QLChatListBadgeState::~QLChatListBadgeState() = default;

void QLChatListBadgeState::setChannel(const QString& channel)
{
    // An empty channel equals the initial value and ends here, which is harmless because listen()
    // needs a non-empty one.
    if (m_channel == channel)
        return;
    m_channel = channel;
    Q_EMIT keyChanged();
    listen();
}

void QLChatListBadgeState::setContextString(const QString& contextString)
{
    if (m_contextString == contextString)
        return;
    m_contextString = contextString;
    Q_EMIT keyChanged();
    listen();
}

void QLChatListBadgeState::listen()
{
    // QML sets the two halves of the key one after the other, in either order. Both setters come
    // here, and the first one finds the other half empty and leaves, so subscribing waits for the
    // second.
    if (!m_container || m_channel.isEmpty() || m_contextString.isEmpty())
        return;
    // The content subscription is just a trigger: countFailed() ignores the delivered value and
    // asks the notifier for its failed messages.
    m_content =
        m_container->listen(QLSecureMessagingContentStateFamily(m_channel), [this](const auto&, const auto&) { countFailed(); });
    // Counts once by hand, since messages may have failed before this badge began to listen.
    countFailed();
    m_unreadIds = m_container->listen(
        QLUnreadMessageStateFamily(m_contextString),
        [this](const std::optional<AsyncValue<QSet<QString>>>&, const AsyncValue<QSet<QString>>& next) { showUnread(next); },
        true);
}

void QLChatListBadgeState::showUnread(const AsyncValue<QSet<QString>>& state)
{
    m_loading = state.isLoading();
    m_failed = state.hasError();
    // An unread set without a value counts as 0, but failed messages still count. With 3 unread
    // and 2 failed messages the badge shows 5; if the unread set then fails without a value,
    // `count` is 2 and `failed` is true.
    m_unread = state.hasValue() ? state.value().size() : 0;
    if (m_failed)
        Log::e(kChatListBadgeTag, u"qLUnreadMessageStateProvider:"_s + m_contextString, state.error());
    Q_EMIT changed();
}

void QLChatListBadgeState::countFailed()
{
    m_failedMessages = m_container->notifier(QLSecureMessagingContentStateFamily(m_channel))->failedMessages().size();
    Q_EMIT changed();
}

} // namespace ql::sm
