/*
 * Decides which sign-in field texts are acceptable and reads or builds the link texts of the login
 * flow. The functions keep no state of their own: the field rules share one character set through
 * matches(), and the link tests read query values or defer to the router's rules.
 */
#include "ui/mobile/login/login_rules.h"

#include "kernel/errors.h"
#include "router/route_table.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ql::login {
namespace {

// One complete bracket expression, since matches() appends a repeat count that has to apply to the
// whole set. The backslashes reach the regex engine because the literal is raw.
const QString kAllowed = uR"([\x{00C0}-\x{017E}_a-zA-Z0-9\[!().@&',+$\]\-])"_s;

// Only 32 selects the organisation code pattern; any other maxLength uses the 80-character one, so
// a new limit needs its own pattern.
bool matches(const QString& text, int maxLength)
{
    // \z: a "$" would also match before a final line break.
    static const QRegularExpression code(u"^"_s + kAllowed + u"{0,32}\\z"_s);
    static const QRegularExpression username(u"^"_s + kAllowed + u"{0,80}\\z"_s);
    return (maxLength == 32 ? code : username).match(text).hasMatch();
}

} // namespace

bool companyCodeFormatValid(const QString& text)
{
    return matches(text, 32);
}

bool companyCodeLongEnough(const QString& text)
{
    return text.size() > 1;
}

bool usernameMatches(const QString& text)
{
    return matches(text, 80);
}

bool usernameOk(const QString& text)
{
    // Not the opposite of usernameShowsError: "abc" fails here yet shows no error, while "abcd"
    // passes.
    return text.size() > 3 && usernameMatches(text);
}

bool usernameShowsError(const QString& text)
{
    return text.isEmpty() || !usernameMatches(text);
}

bool passwordOk(const QString& text)
{
    return !text.trimmed().isEmpty();
}

QString toCompanyCodeUri(const QString& code)
{
    return router::companyCodeExtra(code);
}

QString companyCodeOfRouteText(const QString& text)
{
    const auto link = platform::AppLink::parse(text);
    // Text that does not parse as a link gives the same empty result as a link without a code.
    return link ? link->queryText(u"companycode"_s) : QString();
}

bool isCompanyCodeDeepLink(const platform::AppLink& link)
{
    return !link.queryText(u"companycode"_s).isEmpty();
}

bool isValidDeviceRegistrationUri(const platform::AppLink& link)
{
    return router::isDeviceRegistrationLink(link);
}

bool isSsoEnabled(const std::optional<QString>& enabledSso)
{
    return enabledSso && enabledSso->compare(u"true"_s, Qt::CaseInsensitive) == 0;
}

QString ssoAddress(const QString& ssoPageUrl, const std::optional<QString>& idpDiscoReturnUrl)
{
    return ssoPageUrl + u"?fromApp=Corvane&url="_s + idpDiscoReturnUrl.value_or(QString());
}

QString encodeSsoCredential(const QString& credential)
{
    return platform::encodeUriComponent(credential);
}

QString autoSignupQueryLine(const platform::AppLink& link)
{
    return u"Auto Signup Uri Query: orgId: "_s + link.queryText(u"orgId"_s) + u", contactId: "_s + link.queryText(u"contactId"_s)
           + u", time: "_s + link.queryText(u"time"_s);
}

bool isEuRegistration(const platform::AppLink& link)
{
    // The comparison is exact, so "eu" and a missing parameter both yield false.
    return link.queryValue(u"serverRegion"_s) == u"EU"_s;
}

} // namespace ql::login
