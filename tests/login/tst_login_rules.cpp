/*
 * Checks the text rules behind the login screens: which organisation codes, user names and
 * passwords are accepted, which links count as an organisation code or a registration, and how
 * single sign-on addresses and credentials are written. The rules are plain functions from text to
 * a result, so no server, session or provider is involved. Most tests are a pair, a _data slot
 * that fills a table and a slot of the same name that Qt Test calls once per row. Tests about
 * links first turn the row's query text into an AppLink through one helper, so they also depend on
 * how AppLink decodes a query.
 */
#include "ui/mobile/login/login_rules.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace ql;
using namespace ql::login;
using namespace Qt::StringLiterals;

namespace {

// The query goes into the address unchanged, so rows must write it the way it stands in a link,
// already percent-encoded. The parse result is dereferenced without a check: a query that makes
// the address unreadable must not be passed.
platform::AppLink link(const QString& query)
{
    return *platform::AppLink::parse(u"qlmobile://x?"_s + query);
}

} // namespace

// No row leaves anything behind for the next, so rows can be added, removed or reordered freely.
// Where a table has two result columns, they belong to two separate functions that may disagree on
// the same text.
class TestLoginRules : public QObject {
    Q_OBJECT

private slots:
    // The organisation code: the pattern on the untrimmed text; Continue needs 2 characters too.
    void companyCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("formatValid");
        QTest::addColumn<bool>("longEnough");
        // Format and length are separate answers: an empty field is no format error, yet it is too
        // short to continue. A caller that checked only the format would let it through.
        QTest::newRow("empty") << QString() << true << false;
        QTest::newRow("one character: no error, Continue off") << u"A"_s << true << false;
        QTest::newRow("two") << u"AB"_s << true << true;
        QTest::newRow("DEMO") << u"DEMO"_s << true << true;
        QTest::newRow("32 characters") << QString(32, u'a') << true << true;
        // The upper limit of 32 belongs to the format. The length rule knows only the lower limit,
        // so it still says yes to 33 characters.
        QTest::newRow("33 characters") << QString(33, u'a') << false << true;
        QTest::newRow("every punctuation allowed") << u"_[!().@&',+$]-"_s << true << true;
        // The accented letters run from U+00C0 to U+017E, both included. The next two rows step
        // one position outside, to U+00BF and U+017F, and must fail.
        QTest::newRow("first and last letters of the range") << u"\u00c0\u017e"_s << true << true;
        QTest::newRow("letter below the range") << u"a\u00bf"_s << false << true;
        QTest::newRow("letter above the range") << u"a\u017f"_s << false << true;
        QTest::newRow("blank inside") << u"DE MO"_s << false << true;
        QTest::newRow("blank around, untrimmed") << u" DEMO "_s << false << true;
        QTest::newRow("slash") << u"a/b"_s << false << true;
        QTest::newRow("hash") << u"a#b"_s << false << true;
        // In many regular expressions "$" also matches just before a final line break. This row
        // makes sure the pattern covers the whole text.
        QTest::newRow("line break at the end") << u"DEMO\n"_s << false << true;
        // The emoji lies outside the 16-bit range, so QString stores it as two units, neither of
        // them an allowed character.
        QTest::newRow("emoji") << u"a\U0001F600"_s << false << true;
    }
    void companyCode()
    {
        QFETCH(QString, text);
        QFETCH(bool, formatValid);
        QFETCH(bool, longEnough);
        QCOMPARE(companyCodeFormatValid(text), formatValid);
        QCOMPARE(companyCodeLongEnough(text), longEnough);
    }

    // The user name: 1 to 3 matching characters show no error but keep Login off.
    void username_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("showsError");
        // Unlike a name of one to three characters, an empty name does show the error. The two
        // functions are therefore not opposites: "abc" is neither ok nor an error.
        QTest::newRow("empty") << QString() << false << true;
        QTest::newRow("three characters") << u"abc"_s << false << false;
        QTest::newRow("four characters") << u"abcd"_s << true << false;
        QTest::newRow("demo.user") << u"demo.user"_s << true << false;
        QTest::newRow("e-mail address") << u"m.e+x@example.invalid"_s << true << false;
        // The longest accepted name; one character more, in the next row, turns it into an error.
        QTest::newRow("80 characters") << QString(80, u'u') << true << false;
        QTest::newRow("81 characters") << QString(81, u'u') << false << true;
        QTest::newRow("blank inside") << u"demo user"_s << false << true;
        QTest::newRow("blank at the end") << u"demo.user "_s << false << true;
    }
    void username()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(bool, showsError);
        QCOMPARE(usernameOk(text), ok);
        QCOMPARE(usernameShowsError(text), showsError);
    }

    // The only demand is at least one character that is not blank, and a tab counts as blank.
    // Blanks around a password are allowed, since they may be part of it.
    void password_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks only") << u" \t "_s << false;
        QTest::newRow("blanks around") << u" p+&=1 "_s << true;
        QTest::newRow("one character") << u"x"_s << true;
    }
    void password()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(passwordOk(text), ok);
    }

    // A managed code travels to the organisation-code page as a link text and comes back unchanged.
    void companyCodeRouteText_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << u"DEMO"_s << u"?companycode=DEMO"_s;
        // Unescaped, "&" would end the value and "+" would be read as a blank, so the page would
        // get "A B" instead of "A+B&c=d".
        QTest::newRow("plus and ampersand") << u"A+B&c=d"_s << u"?companycode=A%2BB%26c%3Dd"_s;
        // The accented letter is escaped as its two UTF-8 bytes, C3 89, and the blank as %20
        // rather than "+".
        QTest::newRow("blank and accent") << u"\u00c9 1"_s << u"?companycode=%C3%89%201"_s;
    }
    void companyCodeRouteText()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QCOMPARE(toCompanyCodeUri(code), text);
        // Reads the table's text, not the result of the call above, so each direction is held to
        // the fixed form and two matching mistakes can't cancel out.
        QCOMPARE(companyCodeOfRouteText(text), code);
    }

    void linkKinds_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("companyCode");
        QTest::addColumn<bool>("registration");
        QTest::newRow("organisation code") << u"companycode=DEMO"_s << true << false;
        QTest::newRow("empty code") << u"companycode="_s << false << false;
        QTest::newRow("code without a value") << u"companycode"_s << false << false;
        // Query values are read as a form: "+" is a blank, so the code is not empty.
        QTest::newRow("code of a plus sign") << u"companycode=+"_s << true << false;
        // Parameter names are compared with their case: companyCode is not companycode.
        QTest::newRow("code in other case") << u"companyCode=DEMO"_s << false << false;
        QTest::newRow("registration") << u"orgId=7&contactId=9&time=123&key=s3cr3t"_s << false << true;
        QTest::newRow("registration with region") << u"orgId=7&contactId=9&time=123&key=s&serverRegion=EU"_s << false << true;
        QTest::newRow("registration without key") << u"orgId=7&contactId=9&time=123"_s << false << false;
        // A parameter that is present but empty counts as missing, just like the absent key in the
        // row above.
        QTest::newRow("registration with empty time") << u"orgId=7&contactId=9&time=&key=k"_s << false << false;
        // The two checks don't exclude each other, so for such a link the order in which a caller
        // asks them decides how it is treated.
        QTest::newRow("both kinds") << u"companycode=D&orgId=7&contactId=9&time=1&key=k"_s << true << true;
        QTest::newRow("single-sign-on return") << u"ssoCredential=abc"_s << false << false;
    }
    void linkKinds()
    {
        QFETCH(QString, query);
        QFETCH(bool, companyCode);
        QFETCH(bool, registration);
        QCOMPARE(isCompanyCodeDeepLink(link(query)), companyCode);
        QCOMPARE(isValidDeviceRegistrationUri(link(query)), registration);
    }

    // The column is a QVariant so that a row can say "absent", which an empty string could not:
    // that would be a value that is there.
    void ssoEnabled_data()
    {
        QTest::addColumn<QVariant>("enabled");
        QTest::addColumn<bool>("sso");
        QTest::newRow("true") << QVariant(u"true"_s) << true;
        QTest::newRow("TRUE") << QVariant(u"TRUE"_s) << true;
        QTest::newRow("True") << QVariant(u"True"_s) << true;
        QTest::newRow("false") << QVariant(u"false"_s) << false;
        // Case is ignored, but the text is not trimmed, so a trailing blank makes it something
        // other than "true".
        QTest::newRow("true with blank") << QVariant(u"true "_s) << false;
        QTest::newRow("absent") << QVariant() << false;
    }
    void ssoEnabled()
    {
        QFETCH(QVariant, enabled);
        QFETCH(bool, sso);
        // An invalid QVariant becomes nullopt here; the other rows pass their text on as a value.
        QCOMPARE(isSsoEnabled(enabled.isNull() ? std::nullopt : std::optional(enabled.toString())), sso);
    }

    // The return address is appended as it is, its own "?" and "&" included, so url has to stay
    // the last parameter. Without a return address the parameter remains, with nothing after the
    // equals sign.
    void ssoAddressKeepsTheReturnAddressAsItIs()
    {
        QCOMPARE(ssoAddress(u"http://127.0.0.1:9/mobile-app-sso-login.html"_s, u"https://idp.invalid/d?r=a&b=c"_s),
                 u"http://127.0.0.1:9/mobile-app-sso-login.html?fromApp=Corvane&url=https://idp.invalid/d?r=a&b=c"_s);
        QCOMPARE(ssoAddress(u"http://p/mobile-app-sso-login.html"_s, std::nullopt),
                 u"http://p/mobile-app-sso-login.html?fromApp=Corvane&url="_s);
    }

    // The first of the credential's two layers; the request's query encoding adds the second.
    void ssoCredentialEncodedOnceHere_data()
    {
        QTest::addColumn<QString>("credential");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("blank, plus, slash") << u"a b+/c"_s << u"a%20b%2B%2Fc"_s;
        // These marks, together with letters and digits, are the ones JavaScript's
        // encodeURIComponent leaves alone too.
        QTest::newRow("kept characters") << u"aZ9-_.!~*'()"_s << u"aZ9-_.!~*'()"_s;
        QTest::newRow("empty") << QString() << QString();
        // A percent sign is always escaped, so text that is already encoded gets another layer
        // instead of passing through. The double encoding relies on that.
        QTest::newRow("percent") << u"%"_s << u"%25"_s;
    }
    void ssoCredentialEncodedOnceHere()
    {
        QFETCH(QString, credential);
        QFETCH(QString, encoded);
        QCOMPARE(encodeSsoCredential(credential), encoded);
    }

    void registrationLink_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("eu");
        QTest::newRow("eu in lower case: us") << u"orgId=7&contactId=9&time=123&key=s3cr3t&serverRegion=eu"_s
                                              << u"Auto Signup Uri Query: orgId: 7, contactId: 9, time: 123"_s << false;
        QTest::newRow("EU") << u"orgId=7&contactId=9&time=123&key=s3cr3t&serverRegion=EU"_s
                            << u"Auto Signup Uri Query: orgId: 7, contactId: 9, time: 123"_s << true;
        // Missing parameters leave their places empty; the line keeps its shape and is still
        // built.
        QTest::newRow("no region") << u"orgId=7&key=s3cr3t"_s << u"Auto Signup Uri Query: orgId: 7, contactId: , time: "_s
                                   << false;
        // The "+" is decoded to a blank, so the value is "EU " and no longer exactly "EU".
        QTest::newRow("EU with blank") << u"orgId=7&serverRegion=EU+"_s
                                       << u"Auto Signup Uri Query: orgId: 7, contactId: , time: "_s << false;
    }
    void registrationLink()
    {
        QFETCH(QString, query);
        QFETCH(QString, line);
        QFETCH(bool, eu);
        QCOMPARE(autoSignupQueryLine(link(query)), line);
        // The key must stay out of the line because the sign-up provider prints that line to
        // standard output.
        QVERIFY(!autoSignupQueryLine(link(query)).contains(u"s3cr3t"_s));
        QCOMPARE(isEuRegistration(link(query)), eu);
    }
};

#include "tst_login_rules.moc"

} // namespace QL_FILE_SCOPE

// The rules need no window system, so a QCoreApplication is enough to run the slots.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestLoginRules)
