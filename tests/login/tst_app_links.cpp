/*
 * Feeds link texts to AppLinks through its three entrances and checks what comes out. A start text
 * given to the constructor ends up in initialLink(); a text passed to deliver() or posted to an
 * AppLinkInbox ends in linkReceived when taken, or in linkError when deliver() refuses it. Query
 * decoding and uriComponent encoding are also checked by themselves, because masking depends on
 * both: a secret has to be recognised decoded, encoded and encoded twice. The log redactor is one
 * object for the whole process and the only state the tests share, so it is emptied after each of
 * them.
 */
#include "platform/app_links/app_links.h"

#include "kit/patience.h"
#include "ql_logging/log.h"
#include "ql_logging/log_redactor.h"

#include <QSignalSpy>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace ql;
using namespace ql::platform;
using namespace Qt::StringLiterals;

class TestAppLinks : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after every data row too. Without it "s3cr3t" from one row would still be
    // registered later, and startLinkSecretsRegistered would pass even if the constructor
    // registered nothing.
    void cleanup() { LogRedactor::instance().clear(); }

    // Only an absolute link of the flavour's schemes is taken, at start and later alike.
    void linksOfTheFlavourOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dev");
        QTest::addColumn<bool>("taken");
        QTest::newRow("prod scheme") << u"qlmobile://x?companycode=DEMO"_s << false << true;
        QTest::newRow("second prod scheme") << u"qlcorvane://r?orgId=7"_s << false << true;
        // URL schemes are case-insensitive, so capitals must not lose the link.
        QTest::newRow("scheme in capitals") << u"QLMOBILE://x?companycode=DEMO"_s << false << true;
        QTest::newRow("dev scheme in prod") << u"qlmobiledev://x?companycode=DEMO"_s << false << false;
        QTest::newRow("prod scheme in dev") << u"qlmobile://x?companycode=DEMO"_s << true << false;
        QTest::newRow("dev scheme in dev") << u"qlcorvanedev://x?companycode=DEMO"_s << true << true;
        QTest::newRow("web link") << u"https://example.invalid/x?companycode=DEMO"_s << false << false;
        QTest::newRow("file link") << u"file:///etc/passwd?companycode=DEMO"_s << false << false;
        QTest::newRow("relative") << u"x?companycode=DEMO"_s << false << false;
        QTest::newRow("an option") << u"--verbose"_s << false << false;
        QTest::newRow("empty") << QString() << false << false;
        // The scheme is right, but "%zz" is no percent escape: the whole link is refused, not just
        // the one value.
        QTest::newRow("undecodable query") << u"qlmobile://x?companycode=%zz"_s << false << false;
    }
    void linksOfTheFlavourOnly()
    {
        QFETCH(QString, text);
        QFETCH(bool, dev);
        QFETCH(bool, taken);
        const QStringList schemes = appLinkSchemes(dev ? AppFlavor::dev : AppFlavor::prod);
        // The null last argument means no inbox, so this object can only get its link from the
        // start text.
        AppLinks atStart(schemes, text, nullptr);
        QCOMPARE(atStart.initialLink().has_value(), taken);

        // A second object without a start text: what the spies count can only come from deliver().
        AppLinks running(schemes, QString(), nullptr);
        QVERIFY(!running.initialLink());
        QSignalSpy links(&running, &AppLinks::linkReceived);
        QSignalSpy errors(&running, &AppLinks::linkError);
        running.deliver(text);
        // One delivery gives exactly one signal, the link or the error; a refused text is never
        // dropped silently.
        QCOMPARE(links.count(), taken ? 1 : 0);
        QCOMPARE(errors.count(), taken ? 0 : 1);
    }

    // Query values are decoded once, "+" as a blank; the last of a repeated name counts.
    void queryValuesDecodedOnce_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value"); // null: absent
        QTest::newRow("plain") << u"companycode=DEMO"_s << u"companycode"_s << QVariant(u"DEMO"_s);
        // A literal "+" has to become a blank before the escapes are decoded. In the other order
        // the "+" made from %2B would turn into a blank too, giving "a b /c" instead of "a b+/c".
        QTest::newRow("encoded blank, plus and slash")
            << u"ssoCredential=a%20b%2B%2Fc"_s << u"ssoCredential"_s << QVariant(u"a b+/c"_s);
        QTest::newRow("plus is a blank") << u"companycode=A+B"_s << u"companycode"_s << QVariant(u"A B"_s);
        // %25 decodes to "%", which leaves "%2B". A second pass would wrongly make that "+".
        QTest::newRow("decoded once only") << u"k=%252B"_s << u"k"_s << QVariant(u"%2B"_s);
        QTest::newRow("UTF-8") << u"companycode=%C3%89cole"_s << u"companycode"_s << QVariant(u"\u00c9cole"_s);
        // Empty is not absent: the variant holds an empty string and is not null, so queryValue
        // must return a value here and in the next row.
        QTest::newRow("empty value") << u"ssoCredential="_s << u"ssoCredential"_s << QVariant(QString(u""_s));
        QTest::newRow("name alone") << u"ssoCredential"_s << u"ssoCredential"_s << QVariant(QString(u""_s));
        QTest::newRow("absent") << u"a=1"_s << u"companycode"_s << QVariant();
        QTest::newRow("names are exact") << u"CompanyCode=1"_s << u"companycode"_s << QVariant();
        QTest::newRow("repeated: the last") << u"a=1&a=2"_s << u"a"_s << QVariant(u"2"_s);
        QTest::newRow("fragment apart") << u"a=1#b=2"_s << u"a"_s << QVariant(u"1"_s);
    }
    void queryValuesDecodedOnce()
    {
        QFETCH(QString, query);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        // parse() takes no scheme list, so the decoding is tested apart from the flavour's rules.
        const auto link = AppLink::parse(u"qlmobile://x?"_s + query);
        QVERIFY(link);
        const auto got = link->queryValue(name);
        // Presence is compared first; an empty optional must not be dereferenced below.
        QCOMPARE(got.has_value(), !value.isNull());
        if (got)
            QCOMPARE(*got, value.toString());
    }

    // Secret values never show in the link's text, and arrive registered with the log redactor in every
    // encoding they travel in.
    void secretsMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("masked");
        // The mask is four asterisks whatever the length of the value, here six characters, and
        // the order of the parameters stays.
        QTest::newRow("registration key") << u"qlmobile://r?orgId=7&contactId=9&time=123&key=s3cr3t&serverRegion=eu"_s
                                          << u"qlmobile://r?orgId=7&contactId=9&time=123&key=****&serverRegion=eu"_s
                                          << QStringList {u"s3cr3t"_s};
        // The forms are the decoded value, the value as the link carries it, and that one encoded
        // again, where each "%" becomes "%25" and so %20 becomes %2520.
        QTest::newRow("credential in three encodings")
            << u"qlmobile://x?ssoCredential=a%20b%2B%2Fc"_s << u"qlmobile://x?ssoCredential=****"_s
            << QStringList {u"a b+/c"_s, u"a%20b%2B%2Fc"_s, u"a%2520b%252B%252Fc"_s};
        QTest::newRow("password and token, fragment kept")
            << u"qlmobile://x?password=hunter22&token=tok-0001&a=1#top"_s << u"qlmobile://x?password=****&token=****&a=1#top"_s
            << QStringList {u"hunter22"_s, u"tok-0001"_s};
        QTest::newRow("other names shown") << u"qlmobile://x?companycode=DEMO"_s << u"qlmobile://x?companycode=DEMO"_s
                                           << QStringList {};
    }
    void secretsMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QStringList, masked);
        AppLinks links(appLinkSchemes(AppFlavor::prod), QString(), nullptr);
        QSignalSpy received(&links, &AppLinks::linkReceived);
        links.deliver(text);
        QCOMPARE(received.count(), 1);
        const auto link = received.at(0).at(0).value<AppLink>();
        QCOMPARE(link.toString(), shown);
        for (const QString& secret : masked)
            QVERIFY2(!Log::redact(u"Endpoint: /x?k="_s + secret).contains(secret), qPrintable(secret));
        // Ordinary text must come through unchanged, also after a link that carried
        // companycode=DEMO.
        QCOMPARE(Log::redact(u"companycode DEMO"_s), u"companycode DEMO"_s);
    }

    // The constructor has to register the secrets of its start text itself, since deliver() is not
    // called here.
    void startLinkSecretsRegistered()
    {
        AppLinks links(appLinkSchemes(AppFlavor::prod), u"qlmobile://r?orgId=7&contactId=9&time=123&key=s3cr3t"_s, nullptr);
        QVERIFY(links.initialLink());
        QVERIFY(!Log::redact(u"s3cr3t"_s).contains(u"s3cr3t"_s));
    }

    // A short secret is masked in the link's text but not registered: it would mask unrelated text.
    void shortSecretOnlyMaskedInTheLink()
    {
        AppLinks links(appLinkSchemes(AppFlavor::prod), u"qlmobile://r?key=7"_s, nullptr);
        QCOMPARE(links.initialLink()->toString(), u"qlmobile://r?key=****"_s);
        QCOMPARE(Log::redact(u"orgId 7"_s), u"orgId 7"_s);
    }

    // Every listener gets every link; links posted before anyone listened are not lost.
    void everyListenerGetsEveryLink()
    {
        // Declared before the links object that listens to it, so it is destroyed after it.
        AppLinkInbox inbox;
        inbox.post(u"qlmobile://x?companycode=EARLY"_s);
        AppLinks links(appLinkSchemes(AppFlavor::prod), QString(), &inbox);
        QSignalSpy first(&links, &AppLinks::linkReceived);
        QSignalSpy second(&links, &AppLinks::linkReceived);
        // The spies are made after the constructor has returned, so the early link must be handed
        // out later, from the event loop, for them to see it.
        QL_TRY_COMPARE(first.count(), 1);
        inbox.post(u"qlmobile://x?companycode=LATE"_s);
        inbox.post(u"https://example.invalid/?companycode=NO"_s);
        // No waiting this time: post() reaches both spies before it returns. The web link adds
        // nothing, so the count is EARLY plus LATE.
        QCOMPARE(first.count(), 2);
        QCOMPARE(second.count(), 2);
        QCOMPARE(first.at(0).at(0).value<AppLink>().queryText(u"companycode"_s), u"EARLY"_s);
        QCOMPARE(second.at(1).at(0).value<AppLink>().queryText(u"companycode"_s), u"LATE"_s);
        QVERIFY(inbox.takePending().isEmpty());
    }

    void initialLinkAwaited()
    {
        AppLinks links(appLinkSchemes(AppFlavor::prod), u"qlmobile://x?companycode=DEMO"_s, nullptr);
        // waitFor turns a local event loop until the coroutine has finished.
        const auto link = QCoro::waitFor(links.getInitialLink());
        QVERIFY(link);
        QCOMPARE(link->queryText(u"companycode"_s), u"DEMO"_s);
    }

    void uriComponentEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        // These are the characters that JavaScript's encodeURIComponent leaves alone.
        QTest::newRow("kept") << u"aZ09-_.!~*'()"_s << u"aZ09-_.!~*'()"_s;
        QTest::newRow("blank plus slash") << u"a b+/c"_s << u"a%20b%2B%2Fc"_s;
        QTest::newRow("twice") << u"a%20b"_s << u"a%2520b"_s;
        QTest::newRow("UTF-8") << u"\u00e9"_s << u"%C3%A9"_s;
    }
    void uriComponentEncoding()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(encodeUriComponent(text), encoded);
    }
};

#include "tst_app_links.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestAppLinks)
