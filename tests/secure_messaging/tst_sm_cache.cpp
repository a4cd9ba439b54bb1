// The chat cache over a real encrypted database file in a temporary home: start-up, persistence across
// instances (checked with the independent decoder), conversations, messages, contacts, receipts,
// sign-out and the chat theme.

#include "kit/file_bytes.h"
#include "ql_secure_messaging/models/ql_conversation.h"
#include "sm_fixture.h"

#include <nlohmann/json.hpp>

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
using ql::rest::QLChatInfoDto;
using ql::rest::QLChatType;
using ql::rest::QLContact;
using ql::rest::QLContactDto;
using ql::rest::QLMessageReceiptDto;
using ql::test::run;
using ql::test::runToEnd;
using ql::test::SmFixture;
using ql::ui::ThemeMode;

namespace {

// The last two values leave a new contact without away settings. A test that needs them assigns
// them afterwards, as contacts() does with awayEnabled and awayMessage.
QLContact contact(const QString& id, const QString& org, const QString& first, const QString& last, QList<QString> groups = {},
                  bool active = true)
{
    return QLContact {QLContactDto {id, first, last, groups, true}, org, active, std::nullopt, false};
}

// The sender is fixed at 1042, so tests vary only id, channel, time and state. `createdAt` is in
// milliseconds since the epoch: 5000 is later compared with QDateTime::fromMSecsSinceEpoch(5000).
// It may also be absent.
QLMessage message(const QString& id, const QString& channel, std::optional<qint64> createdAt, QLPubNubMessageState state,
                  const QString& text = u"words"_s)
{
    QLPubNubMessage payload = QLPubNubMessage::text(u"1042"_s, text);
    // Overwrites the id the payload came with, because the tests look records up in the store
    // under this known id.
    payload.id = id;
    return {payload, createdAt, state, channel};
}

// Keeps the order of the list, so a comparison with the result checks the order of the contacts as
// well as which ones are there.
QStringList ids(const QList<QLContact>& contacts)
{
    QStringList found;
    for (const auto& c : contacts)
        found.append(c.dto.id);
    return found;
}

} // namespace

// Each test signs in, initialises the fixture and works through the cache it hands out. A call of
// start() followed by initialize() plays the next program start on the same stored data. After it
// the cache has to be fetched from the fixture again, since an earlier pointer belongs to the
// previous instance. The private helpers build conversations the cache can decrypt and read
// records straight from the database, so tests can compare memory with what was stored.
class TestCache : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and before every data row, so no test or row
    // sees the accounts, records or preferences of another.
    void init() { m_fx = std::make_unique<SmFixture>(); }
    // Runs after a failed test too, so the old fixture is gone before init() builds the next one.
    void cleanup() { m_fx.reset(); }

    void initializeOpensTheDatabaseOnce()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        m_fx->initialize();
        // The first two calls go through the fixture. This one asks the cache directly, which must
        // also notice that it is already initialised.
        run(m_fx->cache()->initialize());
        QCOMPARE(m_fx->opened, 1);
        QVERIFY(m_fx->cache()->isInitialized());
    }

    void overlappingInitializeCallsShareOneRun()
    {
        m_fx->signIn(u"a-1"_s, "42");
        auto cache = m_fx->cache();
        // Both calls are started before either is waited for, so the second arrives while the
        // first may still be running. Using run() here would finish the first one and test plain
        // repetition instead.
        auto first = ql::test::observe(cache->initialize());
        auto second = ql::test::observe(cache->initialize());
        QVERIFY(ql::test::spinUntil([&] { return first->done && second->done; }));
        QVERIFY(!first->failure && !second->failure);
        QCOMPARE(m_fx->opened, 1);
        QCOMPARE(m_fx->secureStore->entries().keys().count(QLSecureMessagingCache::keyPairEntry()), 1);
    }

    // An account lacking an organisation ends the loading after the database was opened. The cache
    // stays uninitialised, yet a later attempt reuses the open database.
    void anAccountWithoutOrganisationStopsTheLoading()
    {
        auto accounts = m_fx->accounts();
        run(accounts->init());
        // Only the authorization is filled in and the organisation is left out. The account is
        // stored through saveMigratedAccounts() because the fixture's signIn() is given an
        // organisation.
        ql::rest::QLAccount withoutOrganisation;
        withoutOrganisation.authorization = ql::test::signIn(u"a-0"_s, "1", u"x"_s);
        run(accounts->saveMigratedAccounts({withoutOrganisation}, u"a-0"_s, std::nullopt, ql::rest::QLEnvironment::qa1));
        // Makes sure the account really was stored. Without this check the test could pass for a
        // different reason, namely that there was no account at all.
        QCOMPARE(accounts->getAllAccountAuthorizations().size(), 1);
        m_fx->initialize();
        auto cache = m_fx->cache();
        QVERIFY(!cache->isInitialized());
        QVERIFY(!m_fx->container->read(qlSecureMessagingProvider)->isInitialized());
        m_fx->initialize(); // starts again, without a second opening
        QVERIFY(!cache->isInitialized());
        QCOMPARE(m_fx->opened, 1);
    }

    // The account signed in last, a-2, is the current one. After a restart the contact list and
    // the conversations are limited to its organisation, while a lookup by id still finds a
    // contact of the other account.
    void contactsOfEveryAccountConversationsOfTheCurrentOne()
    {
        m_fx->signIn(u"a-1"_s, "1");
        m_fx->signIn(u"a-2"_s, "2");
        m_fx->initialize();
        auto cache = m_fx->cache();
        // Two separate saves, because one batch is stored under the organisation of its first
        // contact. Saved together, both contacts would end up in organisation 1.
        run(cache->saveContacts({contact(u"10"_s, u"1"_s, u"Ann"_s, u"One"_s)}));
        run(cache->saveContacts({contact(u"20"_s, u"2"_s, u"Bob"_s, u"Two"_s)}));
        writeChat(u"ch-1"_s, u"1"_s);
        writeChat(u"ch-2"_s, u"2"_s);

        // Restarts so that the checks see what initialize() loads from the database, not what the
        // saves above left in memory.
        m_fx->start();
        m_fx->initialize();
        cache = m_fx->cache();
        QCOMPARE(ids(*cache->getAllContacts()), QStringList {u"20"_s});    // the current organisation's
        QCOMPARE(cache->getContactById(u"10"_s)->dto.firstName, u"Ann"_s); // from the store
        QCOMPARE(cache->conversations().size(), 1);
        QCOMPARE(cache->conversations().first()->dto.channel, u"ch-2"_s);
    }

    // Writes one or more records of each kind, restarts, and compares what the new instance
    // returns. Then the same file is read without the cache, to check the store names, the keys
    // and the encryption.
    void everythingSurvivesANewInstance()
    {
        m_fx->signIn(u"a-1"_s, "42", ql::rest::QLRegion::eu);
        m_fx->initialize();
        auto cache = m_fx->cache();
        const QString key = writeChat(u"ch-1"_s, u"42"_s);
        run(cache->saveMessage(message(u"m-1"_s, u"ch-1"_s, 1700000000123, QLPubNubMessageState::delivered, u"meet at noon"_s)));
        run(cache->saveContacts({contact(u"10"_s, u"42"_s, u"Ann"_s, u"One"_s, {u"Nurses"_s})}));
        // A contact of another organisation. It must be missing from getAllContacts() after the
        // restart but present in the file, where the decoder finds both 10 and 20.
        run(cache->saveContacts({contact(u"20"_s, u"7"_s, u"Bob"_s, u"Two"_s)}));
        // Receipt times count ten thousand units per millisecond: 1700000000123 ms becomes
        // 17000000001230000, the same moment as the message's creation time.
        run(cache->upsertReceipt(QLMessageReceiptDto {u"m-1"_s, u"10"_s, ql::json::Number(17000000001230000), std::nullopt}));
        ql::rest::QLOrganizationSettingsDto settings;
        settings.organizationId = 42;
        settings.organizationName = u"North"_s;
        settings.enableSecureChat = true;
        run(cache->saveOrganizationSettings(settings));
        run(cache->setChatAwayMessage(u"On leave"_s));
        run(cache->setChatAwayMessageEnabled(true));
        // Stops the clock at a known moment, because the next two calls store the current time and
        // their results are compared with exact numbers below.
        m_fx->clock.setNow(QDateTime::fromMSecsSinceEpoch(1700000000000));
        run(cache->setAppPausedTime());
        run(cache->setLastFetchedContactsMillisEpoch());
        run(cache->setDevice(device(u"1042"_s)));

        m_fx->start();
        m_fx->initialize();
        cache = m_fx->cache();
        QCOMPARE(cache->conversations().size(), 1);
        QCOMPARE(cache->conversations().first()->symmetricKey, key);
        QCOMPARE(cache->getLastMessageTimestamp(u"ch-1"_s), QDateTime::fromMSecsSinceEpoch(1700000000123));
        QCOMPARE(ids(*cache->getAllContacts()), QStringList {u"10"_s});
        QCOMPARE(run(cache->getReceipt(u"m-1"_s, u"10"_s))->downloadedAt, ql::json::Number(17000000001230000));
        QCOMPARE(cache->getCurrentOrganizationSettings()->enableSecureChat, true);
        QCOMPARE(cache->getCurrentOrganizationSettings()->organizationName, u"North"_s);
        QCOMPARE(cache->chatAwayMessage(), u"On leave"_s);
        QVERIFY(cache->chatAwayMessageEnabled());
        // The pause time is kept in the finer unit of the receipts: 1700000000000 ms times 10000
        // gives 17000000000000000. The contact fetch time below stays in milliseconds.
        QCOMPARE(cache->appPausedTime(), Q_INT64_C(17000000000000000));
        QCOMPARE(cache->contactId(), u"1042"_s);
        QCOMPARE(cache->lastFetchedContactsMillisEpoch(), Q_INT64_C(1700000000000));
        QVERIFY(m_fx->container->read(qlSecureMessagingReadyProvider));

        // The file, read by the independent decoder: the stores and keys, and no message text in the clear.
        const QByteArray raw = ql::test::readFile(m_fx->databasePath());
        // Searches the raw bytes for two texts that were just saved. The away message was also
        // read back correctly above, so it is in the file, only not in readable form.
        QVERIFY(!raw.contains("meet at noon"));
        QVERIFY(!raw.contains("On leave"));
        QString errors;
        // The decoder gets the password from the secure store entry the database itself uses. This
        // also proves that the entry is enough to open the file.
        const QByteArray decoded = ql::test::runDatabaseDecoder(
            {u"decode"_s, u"--password"_s, m_fx->secureStore->entries().value(ql::rest::QlDatabaseIoImp::passwordKey()),
             m_fx->databasePath()},
            &errors);
        // Empty output counts as failure, and the decoder's error text becomes the test message.
        QVERIFY2(!decoded.isEmpty(), qPrintable(errors));
        // Collects the keys of each store in the order the decoder prints them. The comparison for
        // ql_contacts depends on that order.
        QMap<QString, QStringList> keysByStore;
        json::Json orgs;
        for (const QByteArray& line : decoded.split('\n')) {
            if (!line.startsWith("RECORD "))
                continue;
            // The prefix "RECORD " is seven bytes long, so the JSON starts at index 7. Other lines
            // of the output were skipped above.
            const json::Json record = json::parse(line.mid(7));
            // Records of the main store carry no store name, so they are filed under "_main" here.
            const QString store =
                record.contains("store") ? QString::fromStdString(record.at("store").get<std::string>()) : u"_main"_s;
            keysByStore[store].append(QString::fromStdString(record.at("key").get<std::string>()));
            if (store == u"ql_orgs")
                orgs = record.at("value");
        }
        QCOMPARE(keysByStore.value(u"ql_chats"_s), QStringList {u"ch-1"_s});
        QCOMPARE(keysByStore.value(u"ql_messages"_s), QStringList {u"m-1"_s});
        QCOMPARE(keysByStore.value(u"ql_contacts"_s), (QStringList {u"10"_s, u"20"_s}));
        // A receipt's key joins the message id and the contact id with an underscore: m-1 and 10
        // give m-1_10.
        QCOMPARE(keysByStore.value(u"ql_receipts"_s), QStringList {u"m-1_10"_s});
        QCOMPARE(keysByStore.value(u"ql_orgs"_s), QStringList {u"42"_s});
        // Only asks whether these keys are present, so other entries in the main store do not
        // break the test.
        for (const QString& mainKey : {u"qlChatAwayMessageKey"_s, u"qlChatAwayMessageEnabledKey"_s, u"ql_sm_app_paused_key"_s,
                                       u"ql_sm_last_fetched_contacts_paged"_s, u"ql_device"_s})
            QVERIFY2(keysByStore.value(u"_main"_s).contains(mainKey), qPrintable(mainKey));
        // Compares the whole serialised record, so the order of the fields counts too. The
        // organisation id was set as the number 42 but is written as text, and switches that were
        // not set are written as false.
        QCOMPARE(QByteArray::fromStdString(orgs.dump()),
                 ql::test::sq(
                     "{'organizationId':'42','organizationName':'North','enableIncidentChat':false,"
                     "'enableDirectoryChat':false,'enableSecureChat':true,'enableVideoChat':false,'enableChatReceipt':false}"));
    }

    // A device record is valid only with the key pair it was registered with. When the pair is
    // missing at start-up, a new one is made and the stored device is dropped, and with it the
    // contact id that comes from the device.
    void aNewKeyPairForgetsTheStoredDevice()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        run(m_fx->cache()->setDevice(device(u"1042"_s)));
        // Kept to prove further down that the start really made a new pair and did not find the
        // old one again.
        const QByteArray oldKey = m_fx->storedPublicKey();

        // The last sign-out deleted the key pair; the device record stayed in the chat database.
        run(m_fx->secureStore->remove(QLSecureMessagingCache::keyPairEntry()));
        m_fx->start();
        m_fx->initialize();
        auto cache = m_fx->cache();
        QVERIFY(m_fx->storedPublicKey() != oldKey);
        QVERIFY(!cache->device());
        QVERIFY(!cache->contactId());

        m_fx->start(); // and it stays forgotten
        m_fx->initialize();
        QVERIFY(!m_fx->cache()->device());

        // A device registered with the new key is kept by the next start.
        run(m_fx->cache()->setDevice(device(u"2042"_s)));
        // This time the key pair entry is left in place, so the device record has to survive.
        m_fx->start();
        m_fx->initialize();
        QCOMPARE(m_fx->cache()->contactId(), u"2042"_s);
    }

    void upsertUpdatesTheHeldConversationAndKeepsAStoredMute()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        writeChat(u"ch-1"_s, u"42"_s);
        // A shared pointer to the cache's own object. The checks below read through it, so they
        // pass only if the cache changes that object in place and does not replace it with a new
        // one.
        const auto held = cache->getConversationByContextString(u"ctx-ch-1"_s);
        // Works on a copy, so the held object can change only through the update call that
        // follows.
        QLConversation muted = *held;
        muted.mutedNotifications = true;
        run(cache->updateConversationNotificationSetting(muted));
        QVERIFY(held->mutedNotifications);

        // Comes from chatFor(), which does not set the mute, and has a new cipher. The upsert has
        // to take over the new values without letting the unset mute overwrite the stored one.
        QLConversation renamed = chatFor(u"ch-1"_s, u"42"_s, freshCipher());
        renamed.dto.channelName = u"Renamed"_s;
        renamed.dto.lastMessageTimestamp = ql::json::Number(Q_INT64_C(17000000001234567));
        renamed.hasBeenClosed = true;
        run(cache->upsertChat(renamed));
        QCOMPARE(cache->conversations().size(), 1);
        QCOMPARE(cache->conversations().first(), held); // the same object
        QCOMPARE(held->dto.channelName, u"Renamed"_s);
        QCOMPARE(held->dto.cipher, renamed.dto.cipher);
        QCOMPARE(held->dto.lastMessageTimestamp, renamed.dto.lastMessageTimestamp);
        QVERIFY(held->mutedNotifications);
        QVERIFY(!held->hasBeenClosed); // not one of the five members
        const json::Json stored = storedRecord("ql_chats", u"ch-1"_s);
        QCOMPARE(ql::test::text(stored.at("mutedNotifications")), ql::test::text(json::Json(true)));
        QCOMPARE(ql::test::text(stored.at("dto").at("channelName")), ql::test::text(json::Json("Renamed")));
        // The cipher has just been replaced, so the stored key and the key in memory must still
        // agree. Otherwise the conversation would have a different key after a restart.
        QCOMPARE(QString::fromStdString(stored.at("symmetricKey").get<std::string>()), *held->symmetricKey);
    }

    void deleteChatUnsubscribesAndRemoves()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        writeChat(u"ch-1"_s, u"42"_s);
        writeChat(u"ch-2"_s, u"42"_s);
        // An unknown context string is accepted quietly: nothing is unsubscribed and no
        // conversation is removed.
        run(cache->deleteChat(u"ctx-nothing"_s));
        QVERIFY(m_fx->unsubscriber->channels.isEmpty());
        run(cache->deleteChat(u"ctx-ch-1"_s));
        // The chat is deleted by its context string, but the unsubscriber receives the channel
        // name.
        QCOMPARE(m_fx->unsubscriber->channels, QStringList {u"ch-1"_s});
        QCOMPARE(cache->conversations().size(), 1);
        QVERIFY(!cache->getConversationByChannel(u"ch-1"_s));
        // After a restart the count comes from the database. If the chat had been removed from
        // memory only, it would be back here.
        m_fx->start();
        m_fx->initialize();
        QCOMPARE(m_fx->cache()->conversations().size(), 1);
    }

    void messages()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        // On channel "ch" the newest message, at 9000, has failed and is passed over, so the last
        // timestamp is 5000. The 99000 belongs to another channel, and "only-failed" has no
        // message that counts, so it gives no timestamp.
        run(cache->saveMessages({message(u"m-1"_s, u"ch"_s, 3000, QLPubNubMessageState::sent),
                                 message(u"m-2"_s, u"ch"_s, 9000, QLPubNubMessageState::error),
                                 message(u"m-3"_s, u"ch"_s, 5000, QLPubNubMessageState::delivered),
                                 message(u"m-4"_s, u"other"_s, 99000, QLPubNubMessageState::sent),
                                 message(u"m-5"_s, u"only-failed"_s, 1000, QLPubNubMessageState::error)}));
        QCOMPARE(cache->getLastMessageTimestamp(u"ch"_s), QDateTime::fromMSecsSinceEpoch(5000));
        QCOMPARE(cache->getLastMessageTimestamp(u"only-failed"_s), std::nullopt);
        QCOMPARE(cache->getLastMessageTimestamp(u"none"_s), std::nullopt);
        // The search is limited to one channel: m-5 has failed too, but on another channel, so
        // only m-2 is found.
        QCOMPARE(cache->queryErrorMessages(u"ch"_s).size(), 1);
        QCOMPARE(cache->queryErrorMessages(u"ch"_s).first().payload.id, u"m-2"_s);

        run(cache->deleteMessage(u"m-1"_s)); // sent: stays
        run(cache->deleteMessage(u"m-2"_s)); // error: goes
        run(cache->deleteMessage(u"m-unknown"_s));
        QVERIFY(storedRecordExists("ql_messages", u"m-1"_s));
        QVERIFY(!storedRecordExists("ql_messages", u"m-2"_s));

        run(cache->setMessageState(u"m-1"_s, QLPubNubMessageState::seen));
        // Setting the state of an unknown message must not create a record for it, which is
        // checked two lines below.
        run(cache->setMessageState(u"m-unknown"_s, QLPubNubMessageState::seen));
        QCOMPARE(ql::test::text(storedRecord("ql_messages", u"m-1"_s).at("state")), ql::test::text(json::Json("seen")));
        QVERIFY(!storedRecordExists("ql_messages", u"m-unknown"_s));

        // Saving again merges: a message without createdAt keeps the stored one.
        run(cache->saveMessage(message(u"m-3"_s, u"ch"_s, std::nullopt, QLPubNubMessageState::seen)));
        QCOMPARE(ql::test::text(storedRecord("ql_messages", u"m-3"_s).at("createdAt")), ql::test::text(json::Json(nullptr)));
    }

    // A message still "sending" when the program ended (killed during its retries) comes back failed,
    // so it can be resent or deleted; the other states are kept.
    void unsentMessagesFailAtTheNextStart()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        run(m_fx->cache()->saveMessages({message(u"m-sending"_s, u"ch"_s, 3000, QLPubNubMessageState::sending, u"lost?"_s),
                                         message(u"m-delivered"_s, u"ch"_s, 2000, QLPubNubMessageState::delivered),
                                         message(u"m-error"_s, u"ch"_s, 1000, QLPubNubMessageState::error)}));
        // Before the restart only m-error counts as failed. A message in the state "sending" is
        // left alone as long as the program that sends it is running.
        QCOMPARE(m_fx->cache()->queryErrorMessages(u"ch"_s).size(), 1);

        m_fx->start();
        m_fx->initialize();
        const auto cache = m_fx->cache();
        QStringList failed;
        for (const QLMessage& stored : cache->queryErrorMessages(u"ch"_s))
            failed.append(stored.payload.id);
        failed.sort();
        QCOMPARE(failed, (QStringList {u"m-error"_s, u"m-sending"_s}));
        QCOMPARE(cache->queryErrorMessages(u"ch"_s).value(failed.indexOf(u"m-sending"_s)).payload.content, u"lost?"_s);
        QCOMPARE(ql::test::text(storedRecord("ql_messages", u"m-delivered"_s).at("state")),
                 ql::test::text(json::Json("delivered")));
        // The number in the log line counts only the message that was changed. m-error had already
        // failed and is not included.
        QCOMPARE(m_fx->log->lines().filter(u"Marked 1 unsent messages as failed"_s).size(), 1);
        // Failed, it can be deleted (only failed records are).
        run(cache->deleteMessage(u"m-sending"_s));
        QVERIFY(!storedRecordExists("ql_messages", u"m-sending"_s));
    }

    void contacts()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        // Mixed organisations: all stored under the first one's.
        run(cache->saveContacts({contact(u"10"_s, u"42"_s, u"Ann"_s, u"Baker"_s, {u"Night Nurses"_s}),
                                 contact(u"11"_s, u"7"_s, u"Carl"_s, u"Dunn"_s),
                                 contact(u"12"_s, u"42"_s, u"Ann"_s, u"Inactive"_s, {}, false)}));
        // Contact 11 was passed in with organisation 7. Its record now says 42, which is why it
        // also appears in the current organisation's list below.
        QCOMPARE(ql::test::text(storedRecord("ql_contacts", u"11"_s).at("organizationId")), ql::test::text(json::Json("42")));
        QCOMPARE(ids(*cache->getAllContacts()), (QStringList {u"10"_s, u"11"_s, u"12"_s}));

        // A second save updates the held contact's switches, groups and names (a rename shows in this run).
        QLContact changed = contact(u"10"_s, u"42"_s, u"Anne"_s, u"Barker"_s, {u"Day"_s});
        changed.awayEnabled = true;
        changed.awayMessage = u"Out"_s;
        run(cache->saveContacts({changed}));
        const QLContact held = *cache->getContactById(u"10"_s);
        QCOMPARE(held.dto.firstName, u"Anne"_s);
        QCOMPARE(held.dto.lastName, u"Barker"_s);
        QCOMPARE(cache->getAllContacts()->first().dto.fullName(), u"Anne Barker"_s);
        QCOMPARE(held.dto.groupsName, QList<QString> {u"Day"_s});
        QCOMPARE(held.awayMessage, u"Out"_s);
        QCOMPARE(ql::test::text(storedRecord("ql_contacts", u"10"_s).at("dto").at("firstName")),
                 ql::test::text(json::Json("Anne")));

        // The own contact carries the cache's away values.
        auto accounts = m_fx->accounts();
        // The own contact comes from the account data: id 500 is never passed to saveContacts(),
        // yet getContactById() finds it.
        run(accounts->saveMe(ql::rest::QLMyContactDto {u"a-1"_s, u"500"_s, u"Me"_s, u"Myself"_s, u"Active"_s, QString()}));
        run(cache->setChatAwayMessage(u"Holiday"_s));
        run(cache->setChatAwayMessageEnabled(true));
        const QLContact own = *cache->getContactById(u"500"_s);
        QCOMPARE(own.dto.firstName, u"Me"_s);
        QCOMPARE(own.awayMessage, u"Holiday"_s);
        QVERIFY(own.awayEnabled);
        // An unknown id gives an empty result and a line in the log, not an exception.
        QCOMPARE(cache->getContactById(u"999"_s), std::nullopt);
        QVERIFY(m_fx->log->contains(u"contact does not exist in the database: 999"_s));
    }

    // Each row pairs a search term with the ids expected for it. The first row matches across
    // first and last name, "Ann Baker", and the second matches inside the group name "Night
    // Nurses" whatever the case.
    void queryContactsSearchesTheCurrentOrganisation_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("full name across the blank") << u"ann bak"_s << QStringList {u"10"_s};
        QTest::newRow("group, any case") << u"NURSE"_s << QStringList {u"10"_s};
        QTest::newRow("inactive never") << u"inactive"_s << QStringList {};
        QTest::newRow("other organisation never") << u"zed"_s << QStringList {};
        QTest::newRow("empty term: every active one") << QString() << (QStringList {u"10"_s, u"13"_s});
    }

    void queryContactsSearchesTheCurrentOrganisation()
    {
        QFETCH(QString, term);
        QFETCH(QStringList, found);
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        run(cache->saveContacts({contact(u"10"_s, u"42"_s, u"Ann"_s, u"Baker"_s, {u"Night Nurses"_s}),
                                 contact(u"12"_s, u"42"_s, u"Ann"_s, u"Inactive"_s, {}, false),
                                 contact(u"13"_s, u"42"_s, u"Carl"_s, u"Dunn"_s)}));
        // Saved in a call of its own so that Zed keeps organisation 7. In the batch above he would
        // have been moved to 42 and the "zed" row would find him.
        run(cache->saveContacts({contact(u"20"_s, u"7"_s, u"Zed"_s, u"Other"_s)}));
        QCOMPARE(ids(run(cache->queryContacts(term))), found);
    }

    void receipts()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        // Three receipts but only two keys, because the first and the last are both for message m
        // and contact 1. The last replaces the first as a whole: readAt becomes 20 and the earlier
        // downloadedAt of 10 is lost.
        run(cache->upsertReceipts({QLMessageReceiptDto {u"m"_s, u"1"_s, ql::json::Number(10), std::nullopt},
                                   QLMessageReceiptDto {u"m"_s, u"2"_s, ql::json::Number(11), std::nullopt},
                                   QLMessageReceiptDto {u"m"_s, u"1"_s, std::nullopt, ql::json::Number(20)}}));
        const auto stored = run(cache->getReceiptsForMessage(u"m"_s));
        QCOMPARE(stored.size(), 2);
        const auto one = cache->getReceiptFromMemory(u"m"_s, u"1"_s);
        QCOMPARE(one->readAt, ql::json::Number(20));
        QCOMPARE(one->downloadedAt, std::nullopt); // overwritten, also when absent
        QCOMPARE(ql::test::text(storedRecord("ql_receipts", u"m_1"_s).at("readAt")), ql::test::text(json::Json(20)));
        QCOMPARE(ql::test::text(storedRecord("ql_receipts", u"m_1"_s).at("downloadedAt")), ql::test::text(json::Json(nullptr)));
        QCOMPARE(run(cache->getReceipt(u"m"_s, u"3"_s)), std::nullopt);
        QCOMPARE(cache->getReceiptFromMemory(u"x"_s, u"1"_s), std::nullopt);
    }

    // Fills every store and every value held in memory, signs out, and then checks both sides:
    // what has to be gone and what has to stay.
    void logoutEmptiesMemoryAndStoresButKeepsKeysThemeAndDatabase()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        writeChat(u"ch-1"_s, u"42"_s);
        run(cache->saveMessage(message(u"m-1"_s, u"ch-1"_s, 1, QLPubNubMessageState::sent)));
        run(cache->saveContacts({contact(u"10"_s, u"42"_s, u"Ann"_s, u"One"_s)}));
        run(cache->upsertReceipt(QLMessageReceiptDto {u"m-1"_s, u"10"_s, ql::json::Number(1), std::nullopt}));
        ql::rest::QLOrganizationSettingsDto settings;
        settings.organizationId = 42;
        run(cache->saveOrganizationSettings(settings));
        run(cache->setChatAwayMessage(u"Away"_s));
        run(cache->setChatAwayMessageEnabled(true));
        run(cache->setAppPausedTime());
        run(cache->setDevice(device(u"1042"_s)));
        run(cache->setLastFetchedContactsMillisEpoch());
        run(cache->saveTheme(ThemeMode::Dark));
        // Set while the device of contact 1042 is registered, and the point belongs to that
        // contact. The end of the test depends on it.
        run(cache->setCatchUpPoint(u"ch-1"_s, QLCatchUpPoint {77, false}));
        QVERIFY(m_fx->container->read(qlSecureMessagingReadyProvider));
        const auto keyEntry = m_fx->secureStore->entries().value(QLSecureMessagingCache::keyPairEntry());

        run(cache->logout());
        QVERIFY(cache->conversations().isEmpty());
        QVERIFY(!cache->device());
        QCOMPARE(cache->contactId(), std::nullopt);
        QCOMPARE(cache->getAllContacts(), std::nullopt);
        QCOMPARE(cache->getReceiptFromMemory(u"m-1"_s, u"10"_s), std::nullopt);
        QCOMPARE(cache->lastFetchedContactsMillisEpoch(), 0);
        QVERIFY(!cache->chatAwayMessageEnabled());
        QCOMPARE(cache->chatAwayMessage(), QString(u""_s)); // empty text, not none
        QCOMPARE(cache->appPausedTime(), 0);
        QVERIFY(!m_fx->container->read(qlSecureMessagingReadyProvider));
        // The five named stores and the main store are read directly, since an empty memory alone
        // would not show that the records were deleted.
        for (const char* store : {"ql_chats", "ql_contacts", "ql_messages", "ql_receipts", "ql_orgs"})
            QVERIFY2(database()->records(QString::fromLatin1(store)).isEmpty(), store);
        QVERIFY(database()->records(ql::rest::QlDocumentDatabase::mainStore()).isEmpty());

        QCOMPARE(m_fx->secureStore->entries().value(QLSecureMessagingCache::keyPairEntry()), keyEntry);
        QCOMPARE(cache->getTheme(), ThemeMode::Dark);
        QVERIFY(cache->isInitialized());
        run(cache->saveMessage(message(u"m-2"_s, u"ch-1"_s, 1, QLPubNubMessageState::sent))); // still open
        QCOMPARE(m_fx->opened, 1);

        // The member's catch-up points stay, for that member only: an unfinished catch-up is taken up
        // at the member's next sign-in.
        QCOMPARE(cache->catchUpPoint(u"ch-1"_s), std::nullopt);
        // Catch-up points follow the contact of the registered device. With no device there is
        // none, contact 1043 does not see the one saved by 1042, and it appears again once 1042 is
        // back. It then reads with its third member true.
        run(cache->setDevice(device(u"1043"_s)));
        QCOMPARE(cache->catchUpPoint(u"ch-1"_s), std::nullopt);
        run(cache->setDevice(device(u"1042"_s)));
        QVERIFY(cache->catchUpPoint(u"ch-1"_s) == (QLCatchUpPoint {77, false, true}));
    }

    // The rows cover two rules. A stored value decides whatever the platform uses, and an unknown
    // one reads as light even on a dark platform. Only when nothing is stored does the platform
    // decide.
    void theme_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<ThemeMode>("mode");
        QTest::newRow("system stored") << std::optional<QString>(u"ThemeMode.system"_s) << true << ThemeMode::System;
        QTest::newRow("dark stored, light platform") << std::optional<QString>(u"ThemeMode.dark"_s) << false << ThemeMode::Dark;
        QTest::newRow("light stored, dark platform") << std::optional<QString>(u"ThemeMode.light"_s) << true << ThemeMode::Light;
        QTest::newRow("junk reads light") << std::optional<QString>(u"ThemeMode.purple"_s) << true << ThemeMode::Light;
        QTest::newRow("none under a dark platform") << std::optional<QString>() << true << ThemeMode::Dark;
        QTest::newRow("none under a light platform") << std::optional<QString>() << false << ThemeMode::Light;
    }

    void theme()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, dark);
        QFETCH(ThemeMode, mode);
        // Rows without a stored value leave the key out entirely, so they test a missing
        // preference and not an empty text.
        if (stored)
            m_fx->preferences->setString(QLSecureMessagingCache::themeKey(), *stored);
        m_fx->platformDark = dark;
        m_fx->initialize();
        QCOMPARE(m_fx->cache()->getTheme(), mode);
    }

    // Before initialize() a saved theme completes without an error but writes nothing to the
    // preferences. The same cache object writes it once initialisation has run.
    void saveThemeWaitsForThePreferences()
    {
        auto cache = m_fx->cache();
        run(cache->saveTheme(ThemeMode::Dark));
        QVERIFY(!m_fx->preferences->contains(QLSecureMessagingCache::themeKey()));
        m_fx->initialize();
        run(cache->saveTheme(ThemeMode::System));
        QCOMPARE(m_fx->preferences->getString(QLSecureMessagingCache::themeKey()), u"ThemeMode.system"_s);
    }

    void organisationSettingsMerge()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        QCOMPARE(cache->getCurrentOrganizationSettings(), std::nullopt);
        ql::rest::QLOrganizationSettingsDto settings;
        settings.organizationId = 42;
        settings.organizationName = u"North"_s;
        run(cache->saveOrganizationSettings(settings));
        // The second save is for the same organisation, so it updates the existing settings: the
        // new name replaces the old one and the added switch is taken over.
        settings.organizationName = u"North Ward"_s;
        settings.enableIncidentChat = true;
        run(cache->saveOrganizationSettings(settings));
        const auto current = *cache->getCurrentOrganizationSettings();
        QCOMPARE(current.organizationName, u"North Ward"_s);
        QCOMPARE(current.enableIncidentChat, true);
    }

    // Nobody is signed in here, so there is no current organisation. The lookup throws a
    // StateError, unlike an unknown id, which gives an empty result.
    void getContactByIdNeedsAnOrganisation()
    {
        m_fx->initialize();
        QVERIFY_THROWS_EXCEPTION(ql::StateError, m_fx->cache()->getContactById(u"1"_s));
    }

private:
    // A conversation of `org` on `channel` (context string "ctx-<channel>") with a valid key; returns the key.
    QString writeChat(const QString& channel, const QString& org)
    {
        // Call this only after initialize(). The conversation is passed in without a symmetric
        // key; the cache gets the key from the cipher, and it is read back from the held
        // conversation for later comparison.
        const auto cipher = freshCipher();
        run(m_fx->cache()->upsertChat(chatFor(channel, org, cipher)));
        return *m_fx->cache()->getConversationByChannel(channel)->symmetricKey;
    }

    // Plays the server's part: makes a new chat key and encrypts it for the cache's own public
    // key, so only the key pair of the current cache can open it. Two calls give two different
    // chat keys.
    ql::rest::QLCipherDto freshCipher()
    {
        const QLKeyPair device = run(m_fx->cache()->getAsymmetricKeyPair());
        return m_server.box(ql::test::newChatKey().toBase64(), device.publicKey);
    }

    // The account id is a-1 whatever the organisation. In the test with two accounts ch-2 is still
    // found under a-2, so conversations are picked by organisation and not by this field.
    static QLConversation chatFor(const QString& channel, const QString& org, const ql::rest::QLCipherDto& cipher)
    {
        QLConversation conversation;
        conversation.dto = QLChatInfoDto {.channel = channel,
                                          .contextString = u"ctx-"_s + channel,
                                          .channelName = u"Chat"_s,
                                          .chatType = QLChatType::directory,
                                          .cipher = cipher};
        conversation.organizationId = org;
        conversation.accountId = u"a-1"_s;
        return conversation;
    }

    // Only the contact id varies, because that is what cache->contactId() returns and what the
    // tests use to tell devices apart.
    static ql::rest::QLRegisterChatDeviceDto device(const QString& contactId)
    {
        ql::rest::QLRegisterChatDeviceDto record;
        record.contactId = contactId;
        record.authKey = u"auth-key"_s;
        record.deviceId = u"dev-1"_s;
        record.description = u"macos-dev-1"_s;
        return record;
    }

    // Asks the current cache each time, so after start() it gives the new instance's database and
    // not the old one.
    std::shared_ptr<ql::rest::QlDocumentDatabase> database() { return m_fx->cache()->database(); }

    // A missing record comes back as JSON null, and reading a field of that with at() throws. To
    // check for absence use storedRecordExists().
    json::Json storedRecord(const char* store, const QString& key)
    {
        return database()->get(QString::fromLatin1(store), key).value_or(json::Json(nullptr));
    }

    bool storedRecordExists(const char* store, const QString& key)
    {
        return database()->get(QString::fromLatin1(store), key).has_value();
    }

    std::unique_ptr<SmFixture> m_fx;
    // Created once with the test class and not in init(), so the same server keys serve all tests.
    ql::test::ServerKeys m_server;
};

#include "tst_sm_cache.moc"

} // namespace QL_FILE_SCOPE

// Runs without a display. The theme tests do not need one, because the fixture's platformDark
// stands for the platform's setting.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestCache)
