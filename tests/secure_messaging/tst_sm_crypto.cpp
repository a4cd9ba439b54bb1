// The chat crypto: the device key pair in the secure store, chat keys opened from the server's boxes,
// message records sealed and opened, interoperability with PyNaCl, and the failures that change nothing.

#include "kit/file_bytes.h"
#include "ql_secure_messaging/crypto/ql_sealed_payload.h"
#include "ql_secure_messaging/crypto/ql_sm_utils.h"
#include "sm_fixture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::sm;
namespace json = ql::json;
using ql::rest::QLChatInfoDto;
using ql::rest::QLChatType;
using ql::rest::QLCipherDto;
using ql::test::run;
using ql::test::runToEnd;
using ql::test::SmFixture;

namespace {

// The tests rely on standard, padded Base64: 32 key bytes give 44 characters, the last one "=",
// and 24 nonce bytes give 32 characters without padding.
QString b64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Builds what upsertChat takes. With a cipher, the cache opens the chat key from it; with
// std::nullopt it has to join the chat to get one, as entryWithoutCipherJoinsOnce shows. The
// channel name is derived, so "ch-5" becomes "Chat ch-5", and that test expects exactly this text
// in the recorded join.
QLConversation conversationWith(const QString& channel, const QString& contextString, std::optional<QLCipherDto> cipher)
{
    QLConversation conversation;
    conversation.dto = QLChatInfoDto {.channel = channel,
                                      .contextString = contextString,
                                      .channelName = u"Chat "_s + channel,
                                      .chatType = QLChatType::directory,
                                      .cipher = cipher};
    conversation.organizationId = u"42"_s;
    return conversation;
}

// Runs the PyNaCl script with a command and its operands and returns its standard output. It
// blocks for up to 60 seconds. Any returned bytes come from a run that finished with exit code 0,
// so callers use them without checking.
QByteArray runPeer(const QStringList& arguments)
{
    QProcess process;
    const QString python = QFile::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
    process.start(python, QStringList {QStringLiteral(QL_SOURCE_DIR "/tests/secure_messaging/nacl_peer.py")} + arguments);
    // waitForFinished is also false when the interpreter could not be started. qFatal ends the
    // whole test program, not just the current test, because nothing after this point has meaning
    // without the peer's answer.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("nacl_peer.py failed: %s", process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

} // namespace

// Each test drives the cache of a new SmFixture, mostly in the same steps: sign in, initialize,
// read the device key pair, box a chat key for its public half with ServerKeys, then upsert the
// chat. A slot named with _data supplies the rows for the slot of the same name. Secrets passed to
// keep() are looked for in the log after the test.
class TestCrypto : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row. Exact counts,
    // such as one store write or two decryptError lines, therefore belong to a single row.
    void init() { m_fx = std::make_unique<SmFixture>(); }

    // Runs after each test function and data row. The log belongs to the fixture, so it is read
    // before the fixture is destroyed.
    void cleanup()
    {
        // No key of any kind reaches a log line.
        const QString log = m_fx->log->all();
        // std::as_const keeps the range loop from detaching the shared list.
        for (const QString& secret : std::as_const(m_secrets))
            QVERIFY2(!log.contains(secret), qPrintable(u"logged: "_s + secret));
        m_secrets.clear();
        m_fx.reset();
    }

    // Checks the stored form of the device key pair, then that a restarted engine reads the same
    // pair back and writes nothing.
    void keyPairIsStoredOnceAndReadBack()
    {
        m_fx->initialize();
        const QString entry = m_fx->secureStore->entries().value(QLSecureMessagingCache::keyPairEntry());
        // 32 bytes in Base64 are 43 characters and one "=", so the pattern pins both key lengths
        // as well as the member order and the absence of spaces.
        static const QRegularExpression shape(
            u"^\\{\"publicKey\":\"[A-Za-z0-9+/]{43}=\",\"secretKey\":\"[A-Za-z0-9+/]{43}=\"\\}$"_s);
        QVERIFY2(shape.match(entry).hasMatch(), "the entry is not the two-key object");
        keep(json::parse(entry.toUtf8()).at("secretKey").get<std::string>());
        const QString publicKey = KeyPairX::encodedPublicKey(run(m_fx->cache()->getAsymmetricKeyPair()));
        // The prefix {"publicKey":" is 14 characters and the key 44. The closing quote lies just
        // past the 58 characters compared, so neither side has it.
        QCOMPARE(u"{\"publicKey\":\""_s + publicKey, entry.left(14 + 44));

        // Taken before the restart: an equal count afterwards shows that the second engine wrote
        // nothing, not even the same pair again.
        const int writes = m_fx->secureStore->writeCount();
        m_fx->start(); // a second engine on the same store
        m_fx->initialize();
        QCOMPARE(KeyPairX::encodedPublicKey(run(m_fx->cache()->getAsymmetricKeyPair())), publicKey);
        QCOMPARE(m_fx->secureStore->writeCount(), writes);
        QCOMPARE(m_fx->secureStore->entries().value(QLSecureMessagingCache::keyPairEntry()), entry);
    }

    // Both calls are started before either is waited for, on a store that has no pair yet. If each
    // made its own pair, the public keys would differ and the store would count two writes, and
    // whichever pair was written last would leave the other caller with a key nobody can find
    // again.
    void concurrentFirstUsesMakeOnePair()
    {
        auto cache = m_fx->cache();
        auto first = ql::test::observe(cache->getAsymmetricKeyPair());
        auto second = ql::test::observe(cache->getAsymmetricKeyPair());
        QVERIFY(ql::test::spinUntil([&] { return first->done && second->done; }));
        QCOMPARE(first->value->publicKey, second->value->publicKey);
        QCOMPARE(m_fx->secureStore->writeCount(), 1);
    }

    // Every row breaks one thing; the public key is a well-formed 32-byte value wherever it
    // appears.
    void badStoredEntryFails_data()
    {
        QTest::addColumn<QString>("entry");
        const QString key = b64(QByteArray(32, 'k'));
        QTest::newRow("not JSON") << u"junk"_s;
        QTest::newRow("no secret key") << u"{\"publicKey\":\""_s + key + u"\"}"_s;
        // 31 bytes also encode to 44 characters, ending in "==", so the length of the text does
        // not give this row away. The decoded length has to be checked.
        QTest::newRow("short secret key") << u"{\"publicKey\":\""_s + key + u"\",\"secretKey\":\""_s + b64(QByteArray(31, 's'))
                                                 + u"\"}"_s;
        // Replacing the first two characters keeps the text at 44 characters, but "!" is outside
        // the Base64 alphabet.
        QTest::newRow("secret key not Base64")
            << u"{\"publicKey\":\""_s + key + u"\",\"secretKey\":\"!!"_s + key.mid(2) + u"\"}"_s;
    }

    // The entry is put in place before the cache first asks for the pair. A bad entry must be an
    // error and must stay as it is: a new pair written over it would have another public key, and
    // chat keys boxed for the old one could no longer be opened.
    void badStoredEntryFails()
    {
        QFETCH(QString, entry);
        m_fx->secureStore->setEntries({{QLSecureMessagingCache::keyPairEntry(), entry}});
        const auto outcome = runToEnd(m_fx->cache()->getAsymmetricKeyPair());
        QVERIFY(outcome->failure);
        QCOMPARE(m_fx->secureStore->entries().value(QLSecureMessagingCache::keyPairEntry()), entry); // not replaced
    }

    // Checks both directions against an independent implementation: a box made by the peer opens
    // here, and a message sealed here opens there. Two sides of the same code could agree on a
    // wrong format; this test would notice.
    void interoperatesWithPyNaCl()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        const QLKeyPair device = run(m_fx->cache()->getAsymmetricKeyPair());
        const QString chatKey = b64(ql::test::newChatKey());
        keep(chatKey.toStdString());

        // The server's Box(serverSecret, devicePublic) over the chat key's Base64 opens here to that text.
        const auto boxed = QLCipherDto::fromJson(json::parse(runPeer({u"box"_s, KeyPairX::encodedPublicKey(device), chatKey})));
        QCOMPARE(QLSMUtils::openCipher(boxed, device), chatKey);

        // The upsert opens the boxed chat key, which is what lets encryptMessage find a key for
        // ch-1.
        run(m_fx->cache()->upsertChat(conversationWith(u"ch-1"_s, u"ctx-1"_s, boxed)));
        const QMap<QString, QString> sealed =
            run(m_fx->cache()->encryptMessage(u"ch-1"_s, QLPubNubMessage::text(u"1042"_s, u"hello"_s)));
        // QMap returns its keys sorted, so the comparison does not depend on the order of
        // insertion. It also shows that nothing else leaves with the envelope.
        QCOMPARE(sealed.keys(), (QStringList {u"ciphertext"_s, u"nonce"_s}));
        const QByteArray opened = runPeer({u"open"_s, chatKey, sealed.value(u"nonce"_s), sealed.value(u"ciphertext"_s)});
        // Pins the plain text as the peer sees it: a version 4 UUID as id (the "4" and the [89ab]
        // positions), the contact id "1042" written as a number, no spaces, and this exact member
        // order.
        static const QRegularExpression exact(
            u"^\\{\"id\":\"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\",\"contactId\":1042,"
            "\"type\":\"TEXT\",\"from_os\":\"macos\",\"content\":\"hello\"\\}$"_s);
        QVERIFY2(exact.match(QString::fromUtf8(opened)).hasMatch(), opened.constData());

        // Two seals of one record differ in nonce and ciphertext, and both open here.
        const QLPubNubMessage record = QLPubNubMessage::text(u"1042"_s, u"again"_s);
        // The same record and key go in twice, so a difference in the output can come only from
        // the nonce. Secretbox is deterministic: a repeated nonce would give an identical
        // ciphertext.
        const auto a = run(m_fx->cache()->encryptMessage(u"ch-1"_s, record));
        const auto b = run(m_fx->cache()->encryptMessage(u"ch-1"_s, record));
        QVERIFY(a.value(u"nonce"_s) != b.value(u"nonce"_s));
        QVERIFY(a.value(u"ciphertext"_s) != b.value(u"ciphertext"_s));
        QCOMPARE(QByteArray::fromBase64(a.value(u"nonce"_s).toLatin1()).size(), 24);
        for (const auto& envelope : {a, b}) {
            json::Json payload = {{"ciphertext", envelope.value(u"ciphertext"_s).toStdString()},
                                  {"nonce", envelope.value(u"nonce"_s).toStdString()}};
            QCOMPARE(run(m_fx->cache()->decryptEnvelope(BaseMessage {u"ch-1"_s, payload, 1}, u"ch-1"_s)), record);
        }
    }

    // The rows carry just the name of a fault; the test body applies it to an otherwise good
    // cipher. Some faults are inside the box, others in the envelope around it.
    void badCiphersFailAndChangeNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("flipped byte of secret") << u"flip"_s;
        QTest::newRow("23-byte nonce") << u"nonce23"_s;
        QTest::newRow("31-byte public key") << u"public31"_s;
        QTest::newRow("opened text not Base64") << u"notBase64"_s;
        QTest::newRow("Base64 of 31 bytes") << u"key31"_s;
        QTest::newRow("secret shorter than the authenticator") << u"short"_s;
    }

    // Offers one faulty cipher twice, first as an update of a held chat and then as a new chat.
    // Both must fail with FormatException and leave the conversations in memory and the database
    // file as they were.
    void badCiphersFailAndChangeNothing()
    {
        QFETCH(QString, fault);
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        const QLKeyPair device = run(cache->getAsymmetricKeyPair());
        const ql::test::ServerKeys server;
        // A good chat is held first, so that the failed update has something it could damage.
        run(cache->upsertChat(
            conversationWith(u"ch-0"_s, u"ctx-0"_s, server.box(b64(ql::test::newChatKey()).toLatin1(), device.publicKey))));

        // These two faults are made before boxing. The box itself then opens correctly, and the
        // failure has to come from checking the opened text.
        QByteArray plain = b64(ql::test::newChatKey()).toLatin1();
        if (fault == u"notBase64")
            plain = "this is not base64 at all, sorry";
        // Valid Base64 of 44 characters, the same as a real key, that decodes to one byte too few.
        if (fault == u"key31")
            plain = QByteArray(31, 'k').toBase64();
        QLCipherDto cipher = server.box(plain, device.publicKey);
        if (fault == u"flip") {
            QByteArray secret = QByteArray::fromBase64(cipher.secret.toLatin1());
            // Flipping one bit keeps the secret's length and its Base64 valid, so only the
            // authenticator can reveal the change.
            secret[20] = char(secret[20] ^ 0x01);
            cipher.secret = b64(secret);
        }
        if (fault == u"nonce23")
            cipher.nonce = b64(QByteArray::fromBase64(cipher.nonce.toLatin1()).left(23));
        if (fault == u"public31")
            cipher.publicKey = b64(QByteArray::fromBase64(cipher.publicKey.toLatin1()).left(31));
        // One byte less than the 16-byte authenticator, so there is not even an empty text to
        // open.
        if (fault == u"short")
            cipher.secret = b64(QByteArray(15, 's'));

        // Both snapshots are taken after the good upsert and before the bad ones. Comparing the
        // file byte for byte catches a write even if the held list looks right.
        const QByteArray fileBefore = ql::test::readFile(m_fx->databasePath());
        const auto held = cache->conversations();
        const auto outcome = runToEnd(cache->upsertChat(conversationWith(u"ch-0"_s, u"ctx-0"_s, cipher)));
        QVERIFY(outcome->failure);
        QVERIFY(ql::test::failureAs<ql::FormatException>(*outcome));
        QCOMPARE(cache->conversations(), held);
        // The same cipher under a new channel covers the insert path: ch-9 must not be left behind
        // without a usable key, so the count stays at 1.
        const auto outcomeNew = runToEnd(cache->upsertChat(conversationWith(u"ch-9"_s, u"ctx-9"_s, cipher)));
        QVERIFY(outcomeNew->failure);
        QCOMPARE(cache->conversations().size(), 1);
        QCOMPARE(ql::test::readFile(m_fx->databasePath()), fileBefore);
    }

    // A chat that arrives without a cipher gets its key by joining. The reply has to be set before
    // the upsert, since the join happens during it. Encrypting afterwards must not join again.
    void entryWithoutCipherJoinsOnce()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        const QLKeyPair device = run(cache->getAsymmetricKeyPair());
        const ql::test::ServerKeys server;
        const QString chatKey = b64(ql::test::newChatKey());
        keep(chatKey.toStdString());
        ql::rest::QLJoinChatDto reply;
        reply.channelName = u"Chat ch-5"_s;
        reply.contextString = u"ctx-5"_s;
        reply.cipher = server.box(chatKey.toLatin1(), device.publicKey);
        m_fx->joiner->reply = reply;

        run(cache->upsertChat(conversationWith(u"ch-5"_s, u"ctx-5"_s, std::nullopt)));
        // The join is made with the channel name and the context string, not with the channel
        // "ch-5" itself.
        QCOMPARE(m_fx->joiner->joins, (QList<QPair<QString, QString>> {{u"Chat ch-5"_s, u"ctx-5"_s}}));
        QCOMPARE(cache->getConversationByChannel(u"ch-5"_s)->symmetricKey, chatKey);
        run(cache->encryptMessage(u"ch-5"_s, QLPubNubMessage::text(u"1"_s, u"x"_s)));
        QCOMPARE(m_fx->joiner->joins.size(), 1); // the opened key is kept with the conversation
    }

    // Walks one channel through three keys and a deletion. After each change the old key must stop
    // working and the new one must work, which would fail if an opened key were remembered without
    // regard to where it came from.
    void aChangedChatKeyIsUsedAtOnce()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        const QLKeyPair device = run(cache->getAsymmetricKeyPair());
        const ql::test::ServerKeys server;
        const QByteArray first = ql::test::newChatKey(), second = ql::test::newChatKey(), third = ql::test::newChatKey();
        for (const QByteArray& key : {first, second, third})
            keep(b64(key).toStdString());
        const QByteArray text = "{\"id\":\"m\",\"contactId\":1,\"type\":\"TEXT\",\"content\":\"hi\"}";
        // Tells whether the cache opens, at this moment, a message sealed under the given key. The
        // text is a good record, so a failure points to the key and not to the content.
        const auto opens = [&](const QByteArray& key) {
            return !runToEnd(cache->decryptEnvelope(BaseMessage {u"ch-1"_s, sealWith(key, text), 1}, u"ch-1"_s))->failure;
        };

        run(cache->upsertChat(conversationWith(u"ch-1"_s, u"ctx-1"_s, server.box(first.toBase64(), device.publicKey))));
        // Using the first key before it is replaced matters: it gives the cache the chance to
        // remember it, and a stale copy would show up below.
        QVERIFY(opens(first));
        // A new cipher from the server replaces the key that was opened before.
        run(cache->upsertChat(conversationWith(u"ch-1"_s, u"ctx-1"_s, server.box(second.toBase64(), device.publicKey))));
        QVERIFY(!opens(first));
        QVERIFY(opens(second));
        // So does a key text changed on the held conversation.
        cache->getConversationByChannel(u"ch-1"_s)->symmetricKey = b64(third);
        QVERIFY(!opens(second));
        QVERIFY(opens(third));
        // Sealing must follow the change too. The third key is the one that opens now, so a
        // message sealed under an older key would fail to come back here.
        const auto sealed = run(cache->encryptMessage(u"ch-1"_s, QLPubNubMessage::text(u"1"_s, u"x"_s)));
        QCOMPARE(run(cache->decryptEnvelope(BaseMessage {u"ch-1"_s,
                                                         {{"ciphertext", sealed.value(u"ciphertext"_s).toStdString()},
                                                          {"nonce", sealed.value(u"nonce"_s).toStdString()}},
                                                         1},
                                            u"ch-1"_s))
                     .content,
                 u"x"_s);
        // A deleted chat has no key left.
        run(cache->deleteChat(u"ctx-1"_s));
        const auto deleted = runToEnd(cache->decryptEnvelope(BaseMessage {u"ch-1"_s, sealWith(third, text), 1}, u"ch-1"_s));
        QVERIFY(deleted->failureText().contains(u"No existing chat for ch-1"_s));
    }

    // What a received record can cost is bounded: a text member past the limit is cut, with a warning
    // naming the member and the sizes (never the text); one at the limit is kept whole.
    void oversizeTextsAreCut_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("kept");
        const int limit = int(QLSecureMessagingCache::kMaxRecordText);
        QTest::newRow("1 MB content") << u"content"_s << 1048576 << limit;
        QTest::newRow("content at the limit") << u"content"_s << limit << limit;
        QTest::newRow("new name") << u"newName"_s << limit + 1 << limit;
        QTest::newRow("away text") << u"awayMessage"_s << 200000 << limit;
        // A pair of surrogates across the limit is not split.
        QTest::newRow("surrogate at the cut") << u"surrogates"_s << limit + 2 << limit - 1;
    }
    // Sends one long member through sealing and decryptEnvelope, then checks the kept length, that
    // it is a true prefix, and the warning.
    void oversizeTextsAreCut()
    {
        QFETCH(QString, member);
        QFETCH(int, length);
        QFETCH(int, kept);
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        const QLKeyPair device = run(cache->getAsymmetricKeyPair());
        const ql::test::ServerKeys server;
        const QByteArray key = ql::test::newChatKey();
        keep(b64(key).toStdString());
        run(cache->upsertChat(conversationWith(u"ch-1"_s, u"ctx-1"_s, server.box(key.toBase64(), device.publicKey))));

        // Lengths are counted in UTF-16 units, not characters or bytes, which is why the surrogate
        // row is a case of its own.
        QString text(length, u'x');
        if (member == u"surrogates"_s) {
            const QString pair = QString::fromUcs4(U"\U0001F600");
            // With limit L, kept is L - 1: the filler takes units 0 to L - 2, the pair takes L - 1
            // and L, and the "z" takes L + 1. That makes L + 2 units, the length given in the row.
            text = QString(kept, u'y') + pair + u"z"_s; // the pair straddles the limit
        }
        json::Json record = {{"id", "m-big"}, {"contactId", 1}, {"type", member == u"newName"_s ? "NAME_CHANGE" : "TEXT"}};
        const std::string field = member == u"surrogates"_s ? "content" : member.toStdString();
        // The away text is called away_message in the JSON but awayMessage in the record, and the
        // warning is expected to use the second name.
        record[field == "awayMessage" ? "away_message" : field] = text.toStdString();
        const QLPubNubMessage read = run(cache->decryptEnvelope(
            BaseMessage {u"ch-1"_s, sealWith(key, QByteArray::fromStdString(record.dump())), 1}, u"ch-1"_s));
        const std::optional<QString> got = field == "content"   ? read.content
                                           : field == "newName" ? read.newName
                                                                : read.awayMessage;
        QVERIFY(got.has_value());
        QCOMPARE(got->size(), kept);
        QVERIFY(text.startsWith(*got));
        const QStringList warnings = m_fx->log->linesAt(ql::LogLevel::Warning).filter(u"Cut the "_s);
        // The text at the limit is the row where nothing is cut, so a warning there would be
        // false.
        if (length <= kept) {
            QVERIFY(warnings.isEmpty());
            return;
        }
        QCOMPARE(warnings.size(), 1);
        // The size looked for is that of the whole text before the cut.
        QVERIFY2(warnings[0].contains(QString::fromStdString(field)) && warnings[0].contains(u"ch-1"_s)
                     && warnings[0].contains(QString::number(text.size())),
                 qPrintable(warnings[0]));
        QVERIFY(!warnings[0].contains(u"xxxxxxxx"_s));
    }

    // The rows place two different faults in one page, in both orders, so the reported failure
    // shows which payload was reached first. A record that opens but does not read logs
    // decryptError; a box that does not open, or bad Base64, logs none.
    void pagesReadInOrderAndFailAtTheFirstBadPayload_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("decryptErrors");
        QTest::newRow("plain and sealed, in order")
            << QStringList {u"plain"_s, u"sealed"_s, u"sealed"_s, u"plain"_s} << QString() << 0;
        // The count of 0 is the point here: the bad record after the unopened box must not be
        // reported or logged, even if it was worked on already.
        QTest::newRow("a box that does not open before a bad record")
            << QStringList {u"sealed"_s, u"otherKey"_s, u"notRecord"_s} << u"does not open"_s << 0;
        QTest::newRow("a bad record before a box that does not open")
            << QStringList {u"plain"_s, u"notRecord"_s, u"otherKey"_s} << u"NOPE"_s << 1;
        QTest::newRow("bad Base64 before a box that does not open")
            << QStringList {u"sealed"_s, u"badBase64"_s, u"otherKey"_s} << u"not Base64"_s << 0;
    }

    // Builds a page from the row's kinds and decrypts it in one call. The outcome is either the
    // whole page in order or the failure of the earliest bad payload, without a partial result.
    void pagesReadInOrderAndFailAtTheFirstBadPayload()
    {
        QFETCH(QStringList, kinds);
        QFETCH(QString, failure);
        QFETCH(int, decryptErrors);
        const QByteArray key = holdChatWithNewKey(u"ch-1"_s, u"ctx-1"_s);
        auto cache = m_fx->cache();

        QList<BaseMessage> page;
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            const std::string id = "m" + std::to_string(i);
            // Id and content both carry the position, so a page "plain, sealed" must come back as
            // m0, m1 and any reordering between plain and sealed payloads is visible.
            const json::Json record = {
                {"id", id}, {"contactId", 1}, {"type", kinds[i] == u"notRecord" ? "NOPE" : "TEXT"}, {"content", "text " + id}};
            json::Json payload = record;
            if (kinds[i] == u"sealed" || kinds[i] == u"otherKey")
                payload =
                    sealWith(kinds[i] == u"sealed" ? key : ql::test::newChatKey(), QByteArray::fromStdString(record.dump()));
            // The nonce is a correct 24 bytes, so the ciphertext is the one thing wrong.
            if (kinds[i] == u"badBase64")
                payload = {{"ciphertext", "not base64!"}, {"nonce", b64(QByteArray(24, 'n')).toStdString()}};
            page.append(BaseMessage {u"ch-1"_s, payload, i + 1});
        }
        const auto outcome = runToEnd(cache->decryptEnvelopes(page, u"ch-1"_s));
        QCOMPARE(m_fx->log->count(u"decryptError"_s), decryptErrors);
        if (!failure.isEmpty()) {
            QVERIFY(outcome->failure);
            QVERIFY2(outcome->failureText().contains(failure), qPrintable(outcome->failureText()));
            // Each content starts with "text m", so this shows that the failure does not quote a
            // message.
            QVERIFY(!outcome->failureText().contains(u"text m"_s));
            return;
        }
        QVERIFY(!outcome->failure);
        QCOMPARE(outcome->value->size(), kinds.size());
        for (qsizetype i = 0; i < kinds.size(); ++i) {
            QCOMPARE(outcome->value->at(i).id, u"m"_s + QString::number(i));
            QCOMPARE(outcome->value->at(i).content, u"text m"_s + QString::number(i));
        }
    }

    // The nonce's 32 characters are a full 24 bytes, so the payload has the outward form of a
    // sealed one, and the missing chat is what must be reported, for sealing as well as opening.
    void unknownChannelHasNoKey()
    {
        m_fx->initialize();
        const auto outcome = runToEnd(m_fx->cache()->encryptMessage(u"nowhere"_s, QLPubNubMessage::text(u"1"_s, u"x"_s)));
        QCOMPARE(outcome->failureText().contains(u"No existing chat for nowhere"_s), true);
        const auto decrypt = runToEnd(m_fx->cache()->decryptEnvelope(
            BaseMessage {u"nowhere"_s, {{"ciphertext", "AAAAAAAAAAAAAAAAAAAAAA=="}, {"nonce", std::string(32, 'A')}}, 1},
            u"nowhere"_s));
        QVERIFY(decrypt->failureText().contains(u"No existing chat for nowhere"_s));
    }

    // A payload counts as sealed only when it has both ciphertext and nonce; two rows have one of
    // them. The rows also show that "AWAY" is read as AWAY_MESSAGE and that a contact id may be a
    // number or a text.
    void plainPayloadsAreRead_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("newId");
        QTest::newRow("away without id") << ql::test::sq("{'contactId':77,'type':'AWAY','away_enabled':true}")
                                         << u"AWAY_MESSAGE"_s << true;
        QTest::newRow("ciphertext without nonce is plain")
            << ql::test::sq("{'id':'m','contactId':1,'type':'TEXT','ciphertext':'x'}") << u"TEXT"_s << false;
        QTest::newRow("nonce without ciphertext is plain")
            << ql::test::sq("{'id':'m','contactId':1,'type':'JOIN','nonce':'x'}") << u"JOIN"_s << false;
        QTest::newRow("invitation without id")
            << ql::test::sq("{'contactId':'9','type':'CHAT_INVITATION','contextString':'c','title':'t'}") << u"CHAT_INVITATION"_s
            << true;
    }

    // Nobody is signed in and no chat is held for "org", yet reading succeeds, because a plain
    // payload needs no key. A record without an id is given a random UUID; one with an id keeps
    // it.
    void plainPayloadsAreRead()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, type);
        QFETCH(bool, newId);
        const QLPubNubMessage record =
            run(m_fx->cache()->decryptEnvelope(BaseMessage {u"org"_s, json::parse(payload), 1}, u"org"_s));
        QCOMPARE(wireValue(record.type), type);
        if (newId)
            QCOMPARE(QUuid::fromString(record.id).version(), QUuid::Random);
        else
            QCOMPARE(record.id, u"m"_s);
        QCOMPARE(m_fx->log->count(u"decryptError"_s), 0);
    }

    // Separates two kinds of failure by counting log lines: content that parses as JSON but is no
    // record adds a decryptError, while a payload that fails earlier does not. The counts are
    // cumulative, so the order of the steps matters.
    void recordsThatDoNotReadAreLoggedAsDecryptError()
    {
        const QByteArray key = holdChatWithNewKey(u"ch-1"_s, u"ctx-1"_s);
        auto cache = m_fx->cache();

        // Plain, not a record: logged.
        auto plain = runToEnd(cache->decryptEnvelope(
            BaseMessage {u"ch-1"_s, ql::test::j("{'id':'m','type':'SHOUT','contactId':1}"), 1}, u"ch-1"_s));
        QVERIFY(plain->failure);
        QCOMPARE(m_fx->log->count(u"[QLSecureMessagingCache]  decryptError"_s), 1);

        // Sealed JSON that is not a record: logged, without the opened text.
        const auto sealedSecret = sealWith(key, "{\"id\":\"m\",\"contactId\":1,\"type\":\"NOPE\",\"content\":\"private words\"}");
        auto notRecord = runToEnd(cache->decryptEnvelope(BaseMessage {u"ch-1"_s, sealedSecret, 1}, u"ch-1"_s));
        QVERIFY(notRecord->failure);
        QCOMPARE(m_fx->log->count(u"decryptError"_s), 2);
        QVERIFY(!m_fx->log->all().contains(u"private words"_s));

        // A box that does not open, or opens to no JSON: failures without a log line of their own.
        const auto otherKey = sealWith(ql::test::newChatKey(), "{\"id\":\"m\",\"contactId\":1,\"type\":\"TEXT\"}");
        QVERIFY(runToEnd(cache->decryptEnvelope(BaseMessage {u"ch-1"_s, otherKey, 1}, u"ch-1"_s))->failure);
        const auto notJson = sealWith(key, "private words, not JSON");
        const auto notJsonOutcome = runToEnd(cache->decryptEnvelope(BaseMessage {u"ch-1"_s, notJson, 1}, u"ch-1"_s));
        QVERIFY(notJsonOutcome->failure);
        QVERIFY(!notJsonOutcome->failureText().contains(u"private"_s));
        // A payload nested without end is refused as JSON, without exhausting the stack.
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        const auto deepOutcome = runToEnd(cache->decryptEnvelope(BaseMessage {u"ch-1"_s, sealWith(key, deep), 1}, u"ch-1"_s));
        QVERIFY(deepOutcome->failure);
        QVERIFY2(deepOutcome->failureText().contains(u"not JSON"_s), qPrintable(deepOutcome->failureText()));
        // The bytes FF and FE do not occur in valid UTF-8. The box opens, and the text inside is
        // what fails.
        const auto notUtf8 = sealWith(key, "{\"id\":\"\xff\xfe\",\"contactId\":1,\"type\":\"TEXT\"}");
        QVERIFY(runToEnd(cache->decryptEnvelope(BaseMessage {u"ch-1"_s, notUtf8, 1}, u"ch-1"_s))->failure);
        // Still the two from before: none of the four failures above added a line.
        QCOMPARE(m_fx->log->count(u"decryptError"_s), 2);
    }

    // The organisation channel has no conversation; its key comes from the cipher in the device
    // record. The test moves through three states in order: no device, a device without a cipher,
    // and a device with one.
    void organisationChannelUsesTheDeviceCipher()
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        const QLKeyPair device = run(cache->getAsymmetricKeyPair());
        const ql::test::ServerKeys server;
        const QByteArray orgKey = ql::test::newChatKey();
        keep(b64(orgKey).toStdString());

        // Used before a device is set, when the value is simply absent, and again at the end, when
        // the same payload leads to an attempt to open.
        const BaseMessage invitationWithoutDevice {u"org-ch"_s, {{"nonce", b64(QByteArray(24, 'n')).toStdString()}}, 1};
        QCOMPARE(run(cache->decryptOrgValue(invitationWithoutDevice, u"dGl0bGU="_s)), std::nullopt);

        ql::rest::QLRegisterChatDeviceDto record;
        record.contactId = u"1042"_s;
        record.deviceId = u"dev-1"_s;
        record.description = u"macos-dev-1"_s;
        record.pubNub = ql::rest::QLPubNubInfoDto {u"auth"_s, u"org-ch"_s, u"pub"_s, u"sub"_s, {u"p2"_s, u"s2"_s}};
        run(cache->setDevice(record));
        // The device record names org-ch, so the failure differs from the "No existing chat" of an
        // unknown channel: the channel is known, but has no key.
        QVERIFY(runToEnd(cache->encryptMessage(u"org-ch"_s, QLPubNubMessage::text(u"1"_s, u"x"_s)))
                    ->failureText()
                    .contains(u"Check chat info type"_s));
        record.cipher = server.box(orgKey.toBase64(), device.publicKey);
        run(cache->setDevice(record));

        const QLPubNubMessage away = QLPubNubMessage::away(u"1042"_s, u"Back soon"_s, true);
        const auto sealed = run(cache->encryptMessage(u"org-ch"_s, away));
        const json::Json payload = {{"ciphertext", sealed.value(u"ciphertext"_s).toStdString()},
                                    {"nonce", sealed.value(u"nonce"_s).toStdString()}};
        QCOMPARE(run(cache->decryptEnvelope(BaseMessage {u"org-ch"_s, payload, 1}, u"org-ch"_s)), away);

        // The title of an invitation: sealed under the payload's nonce.
        const auto title = [&](const QByteArray& text, std::optional<QString> nonceOverride = std::nullopt) {
            const json::Json sealedTitle = sealWith(orgKey, text);
            json::Json invitation = {
                {"contactId", 7},
                {"type", "CHAT_INVITATION"},
                {"nonce", nonceOverride ? nonceOverride->toStdString() : sealedTitle.at("nonce").get<std::string>()}};
            return run(cache->decryptOrgValue(BaseMessage {u"org-ch"_s, invitation, 1},
                                              QString::fromStdString(sealedTitle.at("ciphertext").get<std::string>())));
        };
        QCOMPARE(title("Caf\xc3\xa9"), u"Caf\u00e9"_s); // UTF-8 reads as UTF-8
        // A lone E9 announces a three-byte UTF-8 sequence that never follows, so the text is not
        // UTF-8 and the byte becomes the character U+00E9.
        QCOMPARE(title("Caf\xe9"), u"Caf\u00e9"_s);     // other bytes one character each
        QCOMPARE(title("plain"), u"plain"_s);
        const BaseMessage noNonce {u"org-ch"_s, {{"type", "CHAT_INVITATION"}}, 1};
        QCOMPARE(run(cache->decryptOrgValue(noNonce, u"eA=="_s)), std::nullopt);
        QCOMPARE(run(cache->decryptOrgValue(invitationWithoutDevice, std::nullopt)), std::nullopt);
        // With a key at hand, a value that does not open is an error, not an absent title. 40
        // bytes are long enough to hold an authenticator, so the opening is really tried.
        QVERIFY(runToEnd(cache->decryptOrgValue(invitationWithoutDevice, b64(QByteArray(40, 'x'))))->failure);
    }

    // The checks of a sealed payload and of an organisation value, with the key given: Base64, lengths,
    // the box, the opened text. The same two texts go in as a chat payload and as an organisation value.
    void sealedTextsAreCheckedBeforeOpening_data()
    {
        QTest::addColumn<QString>("ciphertext");
        QTest::addColumn<QString>("nonce");
        QTest::addColumn<QString>("recordFailure");
        QTest::addColumn<QString>("valueFailure");
        const QByteArray nonce(crypto_secretbox_NONCEBYTES, 'n');
        const QByteArray record = R"({"id":"m","contactId":1,"type":"TEXT","content":"hi"})";
        const QString sealed = b64(sealFixed(record, nonce));
        QTest::newRow("opens") << sealed << b64(nonce) << QString() << QString();
        QTest::newRow("box not Base64") << u"not base64!"_s << b64(nonce) << u"not Base64"_s << u"not valid"_s;
        // The URL-safe form has "-" and "_" where the standard one has "+" and "/". The key and
        // nonce are fixed, so the box, and with it the text, is the same on each run.
        QTest::newRow("box URL-safe Base64")
            << QString::fromLatin1(sealFixed(QByteArray(60, '\xfb'), nonce).toBase64(QByteArray::Base64UrlEncoding)) << b64(nonce)
            << u"not Base64"_s << u"not valid"_s;
        // 24 bytes encode to 32 characters with no "=" at the end. Dropping one leaves 31, which
        // is not a whole number of four-character groups.
        QTest::newRow("nonce without padding") << sealed << b64(nonce).chopped(1) << u"not Base64"_s << u"not valid"_s;
        QTest::newRow("nonce of 23 bytes") << sealed << b64(nonce.first(23)) << u"wrong length"_s << u"not valid"_s;
        QTest::newRow("nonce of 25 bytes") << sealed << b64(nonce + 'n') << u"wrong length"_s << u"not valid"_s;
        QTest::newRow("box shorter than its tag")
            << b64(QByteArray(crypto_secretbox_MACBYTES - 1, 'x')) << b64(nonce) << u"wrong length"_s << u"not valid"_s;
        QTest::newRow("empty box") << QString() << b64(nonce) << u"wrong length"_s << u"not valid"_s;
        // Exactly 16 bytes pass the length check and open to an empty text. That is no JSON, so
        // the record fails, but it is an acceptable organisation value.
        QTest::newRow("only a tag, empty text") << b64(sealFixed({}, nonce)) << b64(nonce) << u"not JSON"_s << QString();
        QByteArray flipped = sealFixed(record, nonce);
        // The tag takes bytes 0 to 15, so byte 20 is the fifth byte of the encrypted text.
        flipped[20] = char(flipped[20] ^ 1);
        QTest::newRow("a flipped byte") << b64(flipped) << b64(nonce) << u"does not open"_s << u"does not open"_s;
        QTest::newRow("another nonce") << sealed << b64(QByteArray(crypto_secretbox_NONCEBYTES, 'm')) << u"does not open"_s
                                       << u"does not open"_s;
        QTest::newRow("opens to no record") << b64(sealFixed(R"({"id":"m","contactId":1,"type":"NOPE"})", nonce)) << b64(nonce)
                                            << u"NOPE"_s << QString();
        QTest::newRow("opens to no JSON") << b64(sealFixed("private words", nonce)) << b64(nonce) << u"not JSON"_s << QString();
    }

    // Calls the two opening functions directly with the key, without a cache or a held chat. Each
    // runs in its own try block, so the outcome of the first does not keep the second from being
    // checked.
    void sealedTextsAreCheckedBeforeOpening()
    {
        QFETCH(QString, ciphertext);
        QFETCH(QString, nonce);
        QFETCH(QString, recordFailure);
        QFETCH(QString, valueFailure);
        // libsodium has to be initialized before use. It returns 1 when that was done already and
        // -1 on failure, hence the test for 0 or more.
        QVERIFY(sodium_init() >= 0);
        const auto key = GuardedBytes::copyOf(fixedKey());
        const json::Json payload = {{"ciphertext", ciphertext.toStdString()}, {"nonce", nonce.toStdString()}};
        try {
            const QLPubNubMessage record = openReceivedPayload(payload, *key, u"ch-1"_s);
            QVERIFY2(recordFailure.isEmpty(), qPrintable(recordFailure));
            QCOMPARE(record.content, u"hi"_s);
        } catch (const std::exception& e) {
            const QString text = QString::fromUtf8(e.what());
            // The emptiness check is needed because each text contains the empty string: without
            // it, an exception in a row that expects success would pass.
            QVERIFY2(!recordFailure.isEmpty() && text.contains(recordFailure), qPrintable(text));
            QVERIFY(!text.contains(u"private"_s));
        }
        try {
            const QString value = openOrganizationValue(ciphertext, nonce, *key);
            QVERIFY2(valueFailure.isEmpty(), qPrintable(valueFailure));
            // An empty title is a value and must differ from a null string; the row with just a
            // tag depends on this.
            QVERIFY(!value.isNull());
        } catch (const std::exception& e) {
            const QString text = QString::fromUtf8(e.what());
            QVERIFY2(!valueFailure.isEmpty() && text.contains(valueFailure), qPrintable(text));
        }
    }

private:
    // Signs in, loads the cache and holds a chat under a new key; that key.
    QByteArray holdChatWithNewKey(const QString& channel, const QString& contextString)
    {
        m_fx->signIn(u"a-1"_s, "42");
        m_fx->initialize();
        auto cache = m_fx->cache();
        const QLKeyPair device = run(cache->getAsymmetricKeyPair());
        const ql::test::ServerKeys server;
        const QByteArray key = ql::test::newChatKey();
        keep(b64(key).toStdString());
        run(cache->upsertChat(conversationWith(channel, contextString, server.box(key.toBase64(), device.publicKey))));
        return key;
    }

    // An envelope of `plain` sealed under `key` with a fresh nonce.
    static json::Json sealWith(const QByteArray& key, const QByteArray& plain)
    {
        QByteArray nonce(crypto_secretbox_NONCEBYTES, 0);
        randombytes_buf(nonce.data(), size_t(nonce.size()));
        // The easy form writes the tag and the ciphertext into one buffer, so the output is 16
        // bytes longer than the text.
        QByteArray sealed(plain.size() + crypto_secretbox_MACBYTES, 0);
        crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data()),
                              reinterpret_cast<const unsigned char*>(plain.constData()), quint64(plain.size()),
                              reinterpret_cast<const unsigned char*>(nonce.constData()),
                              reinterpret_cast<const unsigned char*>(key.constData()));
        return {{"ciphertext", sealed.toBase64().toStdString()}, {"nonce", nonce.toBase64().toStdString()}};
    }

    // The data function seals with this key and the test body opens with it, in separate calls, so
    // it has to be a constant.
    static QByteArray fixedKey() { return QByteArray(crypto_secretbox_KEYBYTES, '\x07'); }

    // Like sealWith, but with the nonce given and the raw box returned, so that a row can damage
    // one part and leave the rest exact.
    static QByteArray sealFixed(const QByteArray& plain, const QByteArray& nonce)
    {
        QByteArray sealed(plain.size() + crypto_secretbox_MACBYTES, 0);
        crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data()),
                              reinterpret_cast<const unsigned char*>(plain.constData()), quint64(plain.size()),
                              reinterpret_cast<const unsigned char*>(nonce.constData()),
                              reinterpret_cast<const unsigned char*>(fixedKey().constData()));
        return sealed;
    }

    // Call this with the text form in which a secret could appear, here Base64, since cleanup()
    // searches the log for exactly that text.
    void keep(const std::string& secret) { m_secrets.append(QString::fromStdString(secret)); }

    std::unique_ptr<SmFixture> m_fx;
    QStringList m_secrets;
};

#include "tst_sm_crypto.moc"

} // namespace QL_FILE_SCOPE

// Runs the tests with a QCoreApplication, which supplies the event loop without needing a display.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestCrypto)
