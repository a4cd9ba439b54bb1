#pragma once

#include "kernel/async/single_flight.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/database/ql_contact.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"
#include "ql_rest_api/models/responses/ql_organization_settings_dto.h"
#include "ql_secure_messaging/cache/ql_document_store.h"
#include "ql_secure_messaging/crypto/ql_sodium.h"
#include "ql_secure_messaging/models/ql_base_message.h"
#include "ql_secure_messaging/models/ql_conversation.h"
#include "ql_ui_toolkit/theme_mode.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace ql {
class Clock;
class Preferences;
class SecureStore;
} // namespace ql

namespace ql::rest {
class QlDocumentDatabase;
class QLInterceptorCache;
} // namespace ql::rest

namespace ql::sm {

/// Where a chat's catch-up stands. Every record up to `timetoken` (the service's) was handed on, and
/// those that needed the member's download receipt have it: a catch-up resumes after it. `inStep`: the
/// last catch-up reached the start of its live stream and none has begun since. `kept`: the point of the
/// member's earlier session on this device (a sign-out emptied the store, so the device holds none of
/// the member's records or receipts after it).
struct QLCatchUpPoint {
    qint64 timetoken = 0;
    bool inStep = false;
    bool kept = false;

    friend bool operator==(const QLCatchUpPoint&, const QLCatchUpPoint&) = default;
};

/// The chat engine's one local store and its crypto: the device key pair (secure store), the chat
/// device record, conversations, contacts, messages, receipts, the organisation's chat switches, the
/// away message and the last pause time, kept in the encrypted document database
/// "ql_secure_messaging.db" in the application-support folder; the chat theme in the preferences.
///
/// In memory: the conversations of the current account's organisation (held by pointer, changed in
/// place), the contacts of every stored account's organisation and the receipts seen in this run.
/// The database is opened once per process and stays open after `logout`, which only empties it.
class QLSecureMessagingCache {
public:
    using DatabaseOpener = std::function<QCoro::Task<std::shared_ptr<rest::QlDocumentDatabase>>(QString path)>;

    /// What the cache is built on; the provider fills these from the app's services.
    struct Dependencies {
        std::shared_ptr<SecureStore> secureStore;
        DatabaseOpener openDatabase;
        /// Whether the platform's brightness is dark (the theme without a stored choice).
        std::function<bool()> platformIsDark;
        Clock* clock = nullptr;
    };

    static QString logTag() { return QStringLiteral("QLSecureMessagingCache"); }
    /// Most characters a received record's text member keeps (content, names, away text, preview); a
    /// longer one is cut with a warning. Above what the hosted service lets a member publish.
    static constexpr qsizetype kMaxRecordText = 32768;
    static QString databaseFileName() { return QStringLiteral("ql_secure_messaging.db"); }
    static QString keyPairEntry() { return QStringLiteral("ql_secure_messaging_asymmetric_key"); }
    static QString themeKey() { return QStringLiteral("ql_sm_theme"); }
    static QString chatsStoreName() { return QStringLiteral("ql_chats"); }
    static QString contactsStoreName() { return QStringLiteral("ql_contacts"); }
    static QString messagesStoreName() { return QStringLiteral("ql_messages"); }
    static QString receiptsStoreName() { return QStringLiteral("ql_receipts"); }
    static QString orgsStoreName() { return QStringLiteral("ql_orgs"); }
    static QString lastFetchedContactsKey() { return QStringLiteral("ql_sm_last_fetched_contacts_paged"); }
    static QString awayMessageKey() { return QStringLiteral("qlChatAwayMessageKey"); }
    static QString awayMessageEnabledKey() { return QStringLiteral("qlChatAwayMessageEnabledKey"); }
    static QString deviceKey() { return QStringLiteral("ql_device"); }
    static QString appPausedKey() { return QStringLiteral("ql_sm_app_paused_key"); }
    /// The main store's key of a chat's catch-up point: this text followed by the channel.
    static QString catchUpPointKeyPrefix() { return QStringLiteral("ql_sm_catch_up:"); }
    /// The store of the members' catch-up points that a sign-out keeps, keyed "<contact id>:<channel>".
    static QString keptCatchUpStoreName() { return QStringLiteral("ql_sm_kept_catch_up"); }

    /// `ref` reads the account store, the crypto helpers and the engine's other parts.
    QLSecureMessagingCache(Ref ref, Dependencies dependencies);
    ~QLSecureMessagingCache();
    QLSecureMessagingCache(const QLSecureMessagingCache&) = delete;
    QLSecureMessagingCache& operator=(const QLSecureMessagingCache&) = delete;

    // Lifecycle and device

    /// Opens the database (once per process) and loads the cache. Stops, uninitialised, at a stored
    /// account without organisation; a later call goes on from there. Overlapping calls share one run.
    QCoro::Task<void> initialize();
    bool isInitialized() const { return m_initialized; }
    /// The opened database (after `initialize`), for the tests.
    const std::shared_ptr<rest::QlDocumentDatabase>& database() const { return m_database; }
    /// Empties memory and every store; keeps the key pair, the theme, the open database and the members'
    /// catch-up points (each read only for its own member).
    QCoro::Task<void> logout();
    QCoro::Task<void> setDevice(rest::QLRegisterChatDeviceDto device);
    const std::optional<rest::QLRegisterChatDeviceDto>& device() const { return m_device; }
    /// The chat device record's contact id (the member's chat contact id).
    std::optional<QString> contactId() const;
    QCoro::Task<void> setAppPausedTime();
    /// The last pause as a timetoken (stored milliseconds × 10,000); 0 when none is stored.
    qint64 appPausedTime() const;
    /// Stores "ThemeMode.<name>" under "ql_sm_theme"; nothing before `initialize` loaded the preferences.
    QCoro::Task<void> saveTheme(ui::ThemeMode mode);
    /// The stored mode; without one, light or dark by the platform's brightness; light for an unknown text.
    ui::ThemeMode getTheme() const;
    QCoro::Task<void> saveOrganizationSettings(rest::QLOrganizationSettingsDto settings);
    std::optional<QLChatOrgSettings> getCurrentOrganizationSettings() const;
    QCoro::Task<void> setChatAwayMessageEnabled(bool enabled);
    QCoro::Task<void> setChatAwayMessage(std::optional<QString> message);
    bool chatAwayMessageEnabled() const { return m_awayEnabled; }
    const std::optional<QString>& chatAwayMessage() const { return m_awayMessage; }
    qint64 lastFetchedContactsMillisEpoch() const { return m_lastFetchedContacts; }
    /// A chat device record is held and a full contact fetch was recorded.
    bool isReady() const { return m_device.has_value() && m_lastFetchedContacts > 0; }

    // Conversations

    const QList<std::shared_ptr<QLConversation>>& conversations() const { return m_conversations; }
    std::shared_ptr<QLConversation> getConversationByChannel(const QString& channel) const;
    std::shared_ptr<QLConversation> getConversationByContextString(const QString& contextString) const;
    /// Opens the chat key (a failure writes nothing), keeps a stored mute, updates a held conversation
    /// of the same context string in place (or holds the given one) and writes it with merge.
    QCoro::Task<void> upsertChat(QLConversation conversation);
    QCoro::Task<void> upsertChats(QList<QLConversation> conversations);
    QCoro::Task<void> deleteChat(QString contextString);
    QCoro::Task<void> updateConversationNotificationSetting(QLConversation conversation);

    // Messages

    QCoro::Task<void> saveMessage(QLMessage message);
    QCoro::Task<void> saveMessages(QList<QLMessage> messages);
    /// Deletes a stored message only when its state is "error".
    QCoro::Task<void> deleteMessage(QString messageId);
    QCoro::Task<void> setMessageState(QString messageId, QLPubNubMessageState state);
    QList<QLMessage> queryErrorMessages(const QString& channel) const;
    /// The newest createdAt of the channel's messages that did not fail, as local time.
    std::optional<QDateTime> getLastMessageTimestamp(const QString& channel) const;
    /// The ids of the channel's stored messages created in the millisecond `createdAt` (a burst can
    /// share one).
    QSet<QString> messageIdsAt(const QString& channel, qint64 createdAt) const;
    /// Those of `ids` that the channel's messages stored since the cache was made (this run) hold: what
    /// the history's first page or the live subscription already handed on.
    QSet<QString> storedThisRun(const QString& channel, const QStringList& ids) const;
    /// Those of `ids` stored as messages, in this run or an earlier one.
    QSet<QString> storedMessageIds(const QStringList& ids) const;

    // Catch-up

    /// The chat's catch-up point for the member of the chat device record: the one of this session, else
    /// the one a sign-out kept (`kept`); none before the member's first catch-up of it began.
    std::optional<QLCatchUpPoint> catchUpPoint(const QString& channel) const;
    /// Keeps the chat's catch-up point, for this session and for the member beyond a sign-out (a later
    /// timetoken never goes back).
    QCoro::Task<void> setCatchUpPoint(QString channel, QLCatchUpPoint point);

    // Contacts

    /// Stores the contacts under the first contact's organisation.
    QCoro::Task<void> saveContacts(QList<rest::QLContact> contacts);
    /// The own contact (with the cache's away values), else a held contact of the current
    /// organisation, else the stored one (not added to memory). Throws ql::StateError when the current
    /// account has no organisation.
    std::optional<rest::QLContact> getContactById(const QString& id) const;
    /// Active contacts of the current account's organisation whose full name or a group name contains
    /// the term (ignoring case), in store order.
    QCoro::Task<QList<rest::QLContact>> queryContacts(QString term);
    std::optional<QList<rest::QLContact>> getAllContacts() const;
    QCoro::Task<void> setLastFetchedContactsMillisEpoch();

    // Receipts

    QCoro::Task<std::optional<rest::QLMessageReceiptDto>> getReceipt(QString messageId, QString contactId);
    std::optional<rest::QLMessageReceiptDto> getReceiptFromMemory(const QString& messageId, const QString& contactId) const;
    QCoro::Task<void> upsertReceipt(rest::QLMessageReceiptDto receipt);
    QCoro::Task<void> upsertReceipts(QList<rest::QLMessageReceiptDto> receipts);
    QCoro::Task<QList<rest::QLMessageReceiptDto>> getReceiptsForMessage(QString messageId);

    // Crypto

    /// The device key pair: held, else read from the secure store, else made and stored.
    QCoro::Task<QLKeyPair> getAsymmetricKeyPair();
    /// Drops the held key pair (the session deleted its entry at the last sign-out): the next use reads
    /// the store again, and makes and stores a new pair when there is none.
    void forgetKeyPair();
    /// The chat key of a chat list entry (joining the chat when the entry has no cipher), as Base64.
    QCoro::Task<QString> getSymmetricKeyFromCipher(rest::QLChatInfoDto entry);
    /// A guarded copy of the key of a chat channel or of the organisation channel.
    QCoro::Task<std::shared_ptr<GuardedBytes>> getSymmetricSecureKey(QString channel);
    /// The message sealed under the channel's key: {"ciphertext", "nonce"}.
    QCoro::Task<QMap<QString, QString>> encryptMessage(QString channel, QLPubNubMessage message);
    /// A received payload as a message record: opened when encrypted, else read plain (a new id when
    /// it has none, "AWAY" read as "AWAY_MESSAGE").
    QCoro::Task<QLPubNubMessage> decryptEnvelope(BaseMessage message, QString channel);
    /// Payloads received on one channel (a history page), each read as `decryptEnvelope` reads it, in
    /// order; the chat key is readable once for all their boxes. Fails with the first payload that fails.
    QCoro::Task<QList<QLPubNubMessage>> decryptEnvelopes(QList<BaseMessage> messages, QString channel);
    /// One value sealed with the organisation key under the payload's nonce; none when something is missing.
    QCoro::Task<std::optional<QString>> decryptOrgValue(BaseMessage message, std::optional<QString> value);

private:
    QCoro::Task<void> runInitialize();
    /// Stored messages still "sending" (the run that sent them ended) become "error".
    void failUnsentMessages();
    QCoro::Task<QLKeyPair> loadOrMakeKeyPair();
    QCoro::Task<void> awaitSodium();
    QString organizationChannel() const;
    /// The guarded key of a held chat whose conversation carries its key text, opened once and kept
    /// until that text changes; none for the organisation channel or any other channel.
    std::shared_ptr<const GuardedBytes> heldChatKey(const QString& channel);
    void recomputeReady();
    void requireDatabase() const;
    QString currentOrganizationId() const;
    rest::QLInterceptorCache& accounts() const;
    static QString receiptKey(const QString& messageId, const QString& contactId);

    Ref m_ref;
    Dependencies m_deps;
    std::optional<QLKeyPair> m_keyPair;
    // Opened chat keys by channel, with a keyed hash of the key text they came from.
    struct HeldChatKey {
        QByteArray textHash;
        std::shared_ptr<const GuardedBytes> key;
    };
    QHash<QString, HeldChatKey> m_chatKeys;
    QByteArray m_chatKeyHashKey;
    QMap<QString, QList<rest::QLContact>> m_contacts;
    QMap<QString, QList<rest::QLMessageReceiptDto>> m_receipts;
    QList<std::shared_ptr<QLConversation>> m_conversations;
    /// The ids of the messages stored since the cache was made, by channel.
    QHash<QString, QSet<QString>> m_storedThisRun;
    Preferences* m_preferences = nullptr;
    std::shared_ptr<rest::QlDocumentDatabase> m_database;
    QLDocumentStore m_main;
    QLDocumentStore m_chats;
    QLDocumentStore m_contactsStore;
    QLDocumentStore m_messages;
    QLDocumentStore m_receiptsStore;
    QLDocumentStore m_orgs;
    QLDocumentStore m_keptCatchUp;
    bool m_initialized = false;
    std::optional<rest::QLRegisterChatDeviceDto> m_device;
    qint64 m_lastFetchedContacts = 0;
    bool m_awayEnabled = false;
    std::optional<QString> m_awayMessage;

    // A pair made in this run makes a stored chat device record stale (registered with another key).
    bool m_storedDeviceIsStale = false;
    SingleFlight<void> m_initializing;
    SingleFlight<QLKeyPair> m_keyPairLoad;
};

/// The process's chat cache.
extern const Provider<std::shared_ptr<QLSecureMessagingCache>> qlSecureMessagingCacheProvider;
/// True once the cache holds a chat device record and has recorded a full contact fetch.
extern const Provider<bool> qlSecureMessagingReadyProvider;

} // namespace ql::sm
