/*
 * Follows one chat's providers and turns them into rows and values that QML can bind to.
 * QLConversationViewState::start() subscribes to the channel's providers, builds the messages
 * model and the mark-read effect, then calls refresh(), which rereads the screen's values and
 * emits one shared signal; later provider changes take the same path. The model proxies the source
 * list, newest message first, and works out its extra roles from a row and its neighbours. Taps,
 * paging and navigation run as spawned coroutines, so what they touch on the screen object has to
 * be guarded against its destruction.
 */
#include "ql_secure_messaging/view/ql_conversation_view.h"

#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/l10n/chat_localization.h"
#include "ql_secure_messaging/l10n/ql_chat_l10n_provider.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/routing/ql_router_extension.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_secure_messaging/state/ql_content_list_model.h"
#include "ql_secure_messaging/state/ql_content_state.h"
#include "ql_secure_messaging/state/ql_fetch_messages_controller.h"
#include "ql_secure_messaging/state/ql_participants_state.h"
#include "ql_secure_messaging/state/ql_receipts_state.h"
#include "ql_secure_messaging/view/ql_conversation_effects.h"
#include "ql_secure_messaging/view/ql_conversation_rules.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

const QString kConversationStateTag = u"QLSecureMessagingView"_s;

/// The chat texts; none before the app installed them.
std::shared_ptr<const QLChatL10n> conversationTexts(ProviderContainer& container)
{
    // A failed read becomes a null pointer, which conversationUserName answers with the plain
    // first and last name.
    try {
        return container.read(qlChatL10nProvider);
    } catch (...) {
        return {};
    }
}

QString conversationUserName(const ChatUser& user, const QLChatL10n* l10n)
{
    if (l10n)
        return fullNameActivated(user, *l10n);
    // With only one of the names set, the joined text has a stray space at one end; trimming
    // removes it, and a user with neither name gives an empty string.
    return (user.firstName.value_or(QString()) + u" "_s + user.lastName.value_or(QString())).trimmed();
}

QCoro::Task<void> conversationGetMore(Ref ref, QString channel, QPointer<QObject> owner, bool* loading)
{
    // A page of messages the conversation holds already (live ones, a catch-up) adds no row, so no new
    // oldest row would ask again: page on until a page adds something or the history ends. A page that
    // could not be fetched (nothing advanced) ends the run; scrolling back asks again.
    const auto controller = ref.notifier(QLFetchMessagesControllerFamily(channel));
    // Checked again after each await, because the screen may have closed or the controller may
    // have been unmounted during the fetch.
    while (owner && controller->mounted() && controller->state().hasMore()) {
        // Collected before the await, so a message that enters the content state during the fetch
        // still counts as new. With 6 and 7 held, a page of 5 and 6 stops the loop because 5 is
        // new, while a page of 6 and 7 goes on to the check below.
        QSet<QString> held;
        for (const ChatViewMessage& message : ref.read(QLSecureMessagingContentStateFamily(channel)))
            held.insert(message.id);
        // A copy, so it keeps the paging values from before the fetch for the comparison below. If
        // 40 messages were fetched before and 40 after, with the same cursor, the run ends; the
        // same 40 with a new cursor pages on.
        const QLHistoryPaging before = controller->state();
        const QList<ChatViewMessage> page = co_await controller->getMore();
        if (std::any_of(page.cbegin(), page.cend(), [&](const ChatViewMessage& message) { return !held.contains(message.id); }))
            break;
        const QLHistoryPaging& after = controller->state();
        if (after.fetched.size() == before.fetched.size() && after.cursor == before.cursor)
            break;
    }
    // `loading` points to a member of the owner, so it may be written only while the owner is
    // alive.
    if (owner)
        *loading = false;
}

QCoro::Task<void> conversationOpenDetails(Ref ref, QString organizationId, QString contextString)
{
    // This coroutine is spawned and nobody awaits its result, so a failed navigation is caught and
    // logged here.
    try {
        co_await RouterExtension::pushChatDetails(ref.read(qlRouterProvider), organizationId, contextString);
    } catch (...) {
        Log::e(kConversationStateTag, u"Could not open the chat details"_s, std::current_exception());
    }
}

QCoro::Task<void> conversationOpenDirectory(Ref ref, QString contextString)
{
    try {
        const auto cached = ref.read(qlSecureMessagingCacheProvider)->getConversationByContextString(contextString);
        std::optional<QLConversation> conversation;
        // The conversation is copied out of the cache entry. When none is cached, the directory
        // still opens, with an empty optional.
        if (cached)
            conversation = *cached;
        co_await RouterExtension::pushDirectory(ref.read(qlRouterProvider), conversation);
    } catch (...) {
        Log::e(kConversationStateTag, u"Could not open the directory"_s, std::current_exception());
    }
}

QCoro::Task<void> conversationShowSheet(Ref ref, QString channel, ChatViewMessage message)
{
    co_await ref.notifier(QLSecureMessagingContentStateFamily(channel))->showActionSheetForErrorMessage(message);
}

} // namespace

// --- QLConversationMessagesModel ---

QLConversationMessagesModel::QLConversationMessagesModel(ProviderContainer& container, QString channel, QObject* parent)
    : QIdentityProxyModel(parent)
    , m_source(std::make_unique<QLChatMessageListModel>(container, std::move(channel)))
    , m_container(container)
{
    // Set before the connections below: Qt calls slots in the order they were connected, so the
    // proxy has already forwarded a row change to its views when neighboursChanged() emits
    // dataChanged for the new row numbers.
    setSourceModel(m_source.get());
    connect(m_source.get(), &QLChatMessageListModel::countChanged, this, &QLConversationMessagesModel::countChanged);
    // A row's header, name and avatar depend on the rows beside it: those change with it.
    QLChatMessageListModel* source = m_source.get();
    // A new message inserted at row 0 asks for rows -1 to 1, clamped to 0 to 1: the former newest
    // row may lose its avatar to the new one.
    connect(source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { neighboursChanged(first - 1, last + 1); });
    // After the removal the rows on both sides of the gap touch. Removing rows 3 and 4 makes rows
    // 2 and 3 neighbours.
    connect(source, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int) { neighboursChanged(first - 1, first); });
    connect(source, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                // Where the rows were (now closed up) and where they went.
                const int count = last - first + 1;
                // `destination` is counted before the move, so a move towards higher rows must
                // subtract the moved rows. Moving rows 1 and 2 to destination 5 gives to = 3 and
                // from = 1, which refreshes rows 0 to 1 and 2 to 5. Moving rows 4 and 5 to
                // destination 1 gives to = 1 and from = 6, which refreshes rows 5 to 6 and 0 to 3.
                const int to = destination > first ? destination - count : destination;
                const int from = destination > first ? first : first + count;
                neighboursChanged(from - 1, from);
                neighboursChanged(to - 1, to + count);
            });
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
        // A change in row 4 refreshes rows 3 to 5. The connection is to the source, not to this
        // model, so the signal emitted by neighboursChanged() does not come back here.
        neighboursChanged(topLeft.row() - 1, bottomRight.row() + 1);
    });
}

void QLConversationMessagesModel::neighboursChanged(int first, int last)
{
    // Callers pass ranges that reach one row past either end. On an empty model `last` becomes -1,
    // so nothing is emitted.
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    if (first <= last)
        Q_EMIT dataChanged(index(first, 0), index(last, 0), {DateHeaderRole, ShowNameRole, ShowAvatarRole});
}

QLConversationMessagesModel::~QLConversationMessagesModel()
{
    // m_source is destroyed before the proxy base class, so the proxy lets go of it first and does
    // not react to its destruction.
    setSourceModel(nullptr);
}

int QLConversationMessagesModel::count() const
{
    return rowCount();
}

void QLConversationMessagesModel::setMember(ChatUser member)
{
    if (member == m_member)
        return;
    m_member = std::move(member);
    // Which rows are own, and with it their names and avatars, depends on the member, so no row
    // can keep its old values.
    allRowsChanged();
}

void QLConversationMessagesModel::allRowsChanged()
{
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

QHash<int, QByteArray> QLConversationMessagesModel::roleNames() const
{
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(DateHeaderRole, "dateHeader");
    names.insert(OwnRole, "own");
    names.insert(MarkerRole, "marker");
    names.insert(MarkedMessageIdRole, "markedMessageId");
    names.insert(ShowNameRole, "showName");
    names.insert(ShowAvatarRole, "showAvatar");
    names.insert(AuthorNameRole, "authorName");
    names.insert(AuthorInitialsRole, "authorInitials");
    names.insert(TimeTextRole, "timeText");
    names.insert(CanSlideRole, "canSlide");
    return names;
}

QVariant QLConversationMessagesModel::data(const QModelIndex& index, int role) const
{
    // Roles below DateHeaderRole belong to the source model. The derived roles further down index
    // messages directly and so need a valid row.
    if (role < DateHeaderRole || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const int row = index.row();
    // The rows' messages, read once from the source (not rebuilt from its roles).
    const auto messageOf = [this](int at) -> const ChatViewMessage& { return m_source->messageAt(at); };
    const ChatViewMessage& message = messageOf(row);
    const bool own = message.kind == ChatViewMessageKind::text && isMember(message.author.id, m_member);
    switch (Role(role)) {
    case DateHeaderRole: {
        // Row + 1 is the older message. The oldest row has nothing to compare with and gets no
        // header; when older rows are added below it, neighboursChanged() has it asked again.
        if (row + 1 >= rowCount() || message.createdAt == 0)
            return QString();
        const ChatViewMessage& older = messageOf(row + 1);
        if (older.createdAt == 0 || !needsDateHeader(older.createdAt, message.createdAt))
            return QString();
        // A time given through setNow() takes the place of the clock, which fixes what the header
        // text is measured against.
        const QDateTime now = m_now.isValid() ? m_now : m_container.read(clockProvider)->now();
        return chatDateHeaderText(message.createdAt, now, m_locale);
    }
    case OwnRole:
        return own;
    case MarkerRole:
        return isDeliveredMarker(message);
    case MarkedMessageIdRole:
        return message.metadata.value(u"messageId"_s).toString();
    // Because the newest row comes first, a group's oldest message has the highest row. If rows 0
    // to 2 are one group from another person and row 3 is not part of it, the name shows on row 2
    // and the avatar on row 0.
    case ShowNameRole:
        return message.kind == ChatViewMessageKind::text && !own
               && (row + 1 >= rowCount() || !isGroupedWith(messageOf(row + 1), message));
    case ShowAvatarRole:
        return message.kind == ChatViewMessageKind::text && !own && (row == 0 || !isGroupedWith(messageOf(row - 1), message));
    case AuthorNameRole: {
        const auto texts = conversationTexts(m_container);
        return conversationUserName(message.author, texts.get());
    }
    case AuthorInitialsRole:
        return nameInitials(message.author);
    case TimeTextRole:
        return message.createdAt > 0 ? chatTimeText(message.createdAt, m_locale) : QString();
    case CanSlideRole:
        return message.createdAt > 0;
    }
    return {};
}

// --- QLConversationViewState ---

QLConversationViewState::QLConversationViewState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer()) {}

QLConversationViewState::QLConversationViewState(ProviderContainer* container, QString channel, QString contextString,
                                                 QString organizationId, QObject* parent)
    : QObject(parent)
    , m_container(container)
    , m_channel(std::move(channel))
    , m_contextString(std::move(contextString))
    , m_organizationId(std::move(organizationId))
{
}

QLConversationViewState::~QLConversationViewState()
{
    // The subscription callbacks capture `this` and refresh() uses m_messages, so the
    // subscriptions end before the model is destroyed.
    m_markRead.reset();
    m_subscriptions.clear();
    m_messages.reset();
}

void QLConversationViewState::componentComplete()
{
    start();
}

void QLConversationViewState::setChannel(const QString& channel)
{
    // The subscriptions, the model and the mark-read effect are bound to the channel in start(),
    // so a later change is ignored; it would leave them on the old chat.
    if (m_started || channel == m_channel)
        return;
    m_channel = channel;
    Q_EMIT inputsChanged();
}

void QLConversationViewState::setContextString(const QString& contextString)
{
    if (m_started || contextString == m_contextString)
        return;
    m_contextString = contextString;
    Q_EMIT inputsChanged();
}

void QLConversationViewState::setOrganizationId(const QString& organizationId)
{
    // Unlike the channel, this may change after the start, since it is read only when the details
    // are opened.
    if (organizationId == m_organizationId)
        return;
    m_organizationId = organizationId;
    Q_EMIT inputsChanged();
}

void QLConversationViewState::setWindowShown(bool shown)
{
    if (shown == m_windowShown)
        return;
    m_windowShown = shown;
    // Before start() there is no effect to tell; start() hands the stored value to its
    // constructor.
    if (m_markRead)
        m_markRead->setWindowShown(shown);
    Q_EMIT windowShownChanged();
}

Ref QLConversationViewState::ref() const
{
    return m_container->read(screenRefProvider);
}

void QLConversationViewState::start()
{
    // A second call must not double the subscriptions. Without a container nothing is marked as
    // started, so the inputs can still be set.
    if (m_started || !m_container)
        return;
    m_started = true;
    ProviderContainer& container = *m_container;
    const auto changedNow = [this](const auto&, const auto&) { refresh(); };
    m_subscriptions.push_back(container.listen(QLChatNameStateFamily(m_channel), changedNow));
    m_subscriptions.push_back(container.listen(QLSecureMessagingUsersStateFamily(m_channel), changedNow));
    m_subscriptions.push_back(container.listen(QLSecureMessagingTypingStateFamily(m_channel), changedNow));
    m_subscriptions.push_back(container.listen(QlConversationHasBeenClosedStateFamily(m_channel), changedNow));
    // A new message changes the rows (the model follows it), not the screen's other values: only the
    // fetching placeholder coming or going does.
    m_subscriptions.push_back(container.listen(
        QLSecureMessagingContentStateFamily(m_channel), [this](const auto&, const QList<ChatViewMessage>& messages) {
            // The placeholder counts only as the sole row. m_fetchingHistory holds what the last
            // refresh() found, so ordinary messages do not cause another one.
            const bool fetching = messages.size() == 1 && isHistoryPlaceholder(messages.first());
            if (fetching != m_fetchingHistory)
                refresh();
        }));
    m_subscriptions.push_back(container.listen(qlChatUserProvider, changedNow));
    m_messages = std::make_unique<QLConversationMessagesModel>(container, m_channel);
    // The unique_ptr owns the model; this keeps the QML engine's garbage collector from deleting
    // it as well.
    QQmlEngine::setObjectOwnership(m_messages.get(), QQmlEngine::CppOwnership);
    m_markRead = std::make_unique<QLMarkReadEffect>(container, m_channel, m_contextString, m_windowShown);
    Q_EMIT messagesChanged();
    // Comes after the model is made, because refresh() passes it the member who decides which rows
    // are own.
    refresh();
}

void QLConversationViewState::refresh()
{
    if (!m_container)
        return;
    ProviderContainer& container = *m_container;
    const auto texts = conversationTexts(container);
    // If a read throws, the fields set before it keep their new values and the others their
    // earlier ones; the change signal still goes out afterwards.
    try {
        const auto conversation = container.read(qlSecureMessagingCacheProvider)->getConversationByContextString(m_contextString);
        m_cached = conversation != nullptr;
        m_directoryChat = conversation && conversation->dto.chatType == rest::QLChatType::directory;
        m_title = container.read(QLChatNameStateFamily(m_channel));
        const auto users = container.read(QLSecureMessagingUsersStateFamily(m_channel));
        // While the users have no value the count is 0, which the screen treats as unknown.
        m_peopleCount = users.hasValue() ? int(users.value().size()) : 0;
        m_closed = container.read(QlConversationHasBeenClosedStateFamily(m_channel));
        const QList<ChatViewMessage> messages = container.read(QLSecureMessagingContentStateFamily(m_channel));
        m_fetchingHistory = messages.size() == 1 && isHistoryPlaceholder(messages.first());
        const ChatUser member = container.read(qlChatUserProvider);
        m_memberId = member.id;
        m_memberInitials = nameInitials(member);
        m_member = QVariantMap {{u"id"_s, member.id},
                                {u"firstName"_s, member.firstName.value_or(QString())},
                                {u"lastName"_s, member.lastName.value_or(QString())},
                                {u"active"_s, isActive(member)}};
        if (m_messages)
            m_messages->setMember(member);
        QList<QString> names;
        QVariantList typing;
        for (const ChatUser& user : container.read(QLSecureMessagingTypingStateFamily(m_channel))) {
            const QString name = conversationUserName(user, texts.get());
            names.append(name);
            typing.append(QVariantMap {{u"id"_s, user.id},
                                       {u"initials"_s, nameInitials(user)},
                                       {u"name"_s, name},
                                       {u"firstName"_s, user.firstName.value_or(QString())},
                                       {u"lastName"_s, user.lastName.value_or(QString())},
                                       {u"active"_s, isActive(user)}});
        }
        m_typingText = typingLine(names);
        m_typingUsers = typing;
    } catch (...) {
        Log::e(kConversationStateTag, u"Cannot read the conversation"_s, std::current_exception());
    }
    Q_EMIT changed();
    // Runs once per screen, on the first refresh that finds the chat cached. The flag is set
    // before spawning, so a refresh caused by the spawned work cannot start it again.
    if (m_cached && !m_opened) {
        m_opened = true;
        spawn(conversationOpened(ref(), m_channel, m_contextString));
    }
}

// The text is taken by value so that it lives in the coroutine frame across the await.
QCoro::Task<void> QLConversationViewState::sendMessage(QString text)
{
    if (!m_container)
        co_return;
    const auto state = m_container->notifier(QLSecureMessagingContentStateFamily(m_channel));
    co_await state->sendMessage(std::move(text));
}

void QLConversationViewState::tapMessage(int row)
{
    if (!m_container || row < 0)
        return;
    // The row is used as an index into the content state's list, so the model must keep that
    // list's order. The list may have shrunk since the tap, hence the bounds check; the message
    // itself is handed on as a copy.
    const QList<ChatViewMessage> messages = m_container->read(QLSecureMessagingContentStateFamily(m_channel));
    if (row >= messages.size())
        return;
    spawn(conversationShowSheet(ref(), m_channel, messages.at(row)));
}

void QLConversationViewState::loadMore()
{
    if (!m_container || m_loadingMore || m_fetchingHistory)
        return;
    // Set before spawning: the coroutine may finish without suspending and clear the flag at once,
    // and setting it afterwards would block all further paging.
    m_loadingMore = true;
    spawn(conversationGetMore(ref(), m_channel, QPointer<QObject>(this), &m_loadingMore));
}

void QLConversationViewState::openDetails()
{
    if (!m_container)
        return;
    // The ids are copied into the coroutine, so opening the page does not depend on this object
    // staying alive.
    spawn(conversationOpenDetails(ref(), m_organizationId, m_contextString));
}

void QLConversationViewState::openDirectory()
{
    if (!m_container)
        return;
    spawn(conversationOpenDirectory(ref(), m_contextString));
}

} // namespace ql::sm
