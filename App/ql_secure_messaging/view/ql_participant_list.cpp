/*
 * Looks up a chat in the cache by its context string and, once its channel is known, follows the
 * chat's name and participants. A name change is stored as it arrives, while a participant change
 * rebuilds all rows from the provider's current state. Submitting a name compares it with the
 * cached one and, if it differs, sends the rename in a coroutine the caller does not wait for.
 */
#include "ql_secure_messaging/view/ql_participant_list.h"

#include "kernel/async/spawn.h"
#include "kernel/bidi_text.h"
#include "kernel/qml_setup.h"
#include "ql_logging/log.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/l10n/ql_chat_l10n_provider.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/state/ql_participants_state.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace ql::sm {

bool chatNameDiffers(const QString& submitted, const QString& current)
{
    return submitted.trimmed() != current.trimmed();
}

QLParticipantListState::QLParticipantListState(QObject* parent) : QLParticipantListState(qmlProviderContainer(), parent) {}

QLParticipantListState::QLParticipantListState(ProviderContainer* container, QObject* parent)
    : QObject(parent), m_container(container)
{
}

QLParticipantListState::~QLParticipantListState() = default;

void QLParticipantListState::setContextString(const QString& contextString)
{
    // Setting the same string again is skipped only once a channel was found; with an empty
    // channel it repeats the cache lookup, so a conversation cached in the meantime is picked up.
    if (contextString == m_contextString && !m_channel.isEmpty())
        return;
    m_contextString = contextString;
    // The previous chat's subscriptions go first, because their callback reads m_channel, which
    // changes below.
    m_name = {};
    m_users = {};
    m_channel.clear();
    m_editable = false;
    if (m_container) {
        if (const auto held = m_container->read(qlSecureMessagingCacheProvider)->getConversationByContextString(contextString)) {
            m_channel = held->dto.channel;
            m_editable = held->dto.chatType == rest::QLChatType::directory;
        }
    }
    // Emitted for an unknown chat too, since channel and nameEditable share this signal and were
    // just reset.
    Q_EMIT contextStringChanged();
    if (!m_container || m_channel.isEmpty())
        return;
    m_name = m_container->listen(
        QLChatNameStateFamily(m_channel),
        [this](const std::optional<QString>&, const QString& name) {
            m_chatName = name;
            Q_EMIT chatNameChanged();
        },
        true);
    m_users = m_container->listen(
        QLSecureMessagingUsersStateFamily(m_channel),
        [this](const std::optional<AsyncValue<ChatUserSet>>&, const AsyncValue<ChatUserSet>&) { showParticipants(); }, true);
}

void QLParticipantListState::showParticipants()
{
    const AsyncValue<ChatUserSet> users = m_container->read(QLSecureMessagingUsersStateFamily(m_channel));
    const auto texts = m_container->read(qlChatL10nProvider);
    m_loading = users.isLoading();
    // Rows are rebuilt from scratch, so a state without a value leaves the list empty.
    m_rows.clear();
    if (const ChatUserSet* value = users.valueOrNull()) {
        for (const ChatUser& user : *value) {
            m_rows.append(QVariantMap {{u"id"_s, user.id},
                                       {u"firstName"_s, user.firstName.value_or(QString())},
                                       {u"lastName"_s, user.lastName.value_or(QString())},
                                       {u"isActive"_s, isActive(user)},
                                       {u"title"_s, fullNameActivated(user, *texts)},
                                       {u"subtitle"_s, joinIsolated(groups(user))}});
        }
    }
    Q_EMIT rowsChanged();
}

QString QLParticipantListState::validateName(const QString& text) const
{
    if (!m_container)
        return {};
    return validateChatName(text, *m_container->read(qlChatL10nProvider)).value_or(QString());
}

void QLParticipantListState::submitName(const QString& text)
{
    spawn(runSubmitName(text));
}

QCoro::Task<void> QLParticipantListState::runSubmitName(QString text)
{
    // Checked here as well as in the view, because QML can call submitName whatever nameEditable
    // says.
    if (!m_container || !m_editable)
        co_return;
    const auto cache = m_container->read(qlSecureMessagingCacheProvider);
    const std::shared_ptr<QLConversation> held = cache->getConversationByContextString(m_contextString);
    // The cached name is preferred; the displayed one stands in when the conversation is not
    // cached.
    const QString current = held ? held->dto.channelName : m_chatName;
    // With "Ward 3" as the current name, " Ward 3 " ends here, while "Ward 4 " is sent with its
    // trailing blank.
    if (!chatNameDiffers(text, current)) {
        Log::d(logTag(), u"skipping chat name update"_s);
        co_return;
    }
    try {
        co_await m_container->read(qlSecureMessagingProvider)->patchChatName(text, m_contextString);
    } catch (...) {
        Log::e(logTag(), u"Failed saving new chat name"_s, std::current_exception());
    }
}

} // namespace ql::sm
