#pragma once

#include "platform/app_links/app_link.h"

#include <QString>

#include <optional>

// The field rules and link tests of the sign-in screens; the screens' state objects apply them.
namespace ql::login {

/// The organisation code's characters, on the untrimmed text: 0 to 32 of the letters U+00C0 to U+017E,
/// "_", ASCII letters and digits and [ ! ( ) . @ & ' , + $ ] -. The empty text matches.
bool companyCodeFormatValid(const QString& text);
/// Continue also needs at least 2 characters.
bool companyCodeLongEnough(const QString& text);

/// The user name's characters: the organisation code's set, 0 to 80 of them.
bool usernameMatches(const QString& text);
/// Login needs a matching user name of more than 3 characters.
bool usernameOk(const QString& text);
/// The field shows its error for an empty or non-matching text (1 to 3 matching characters show none).
bool usernameShowsError(const QString& text);
/// Login needs a password that is not blank.
bool passwordOk(const QString& text);

/// The link text that holds only the query "companycode" set to the encoded code: "?companycode=A%20B".
QString toCompanyCodeUri(const QString& code);
/// The code of an organisation-code route text; empty when it has none.
QString companyCodeOfRouteText(const QString& text);

/// An organisation-code link: a non-empty "companycode".
bool isCompanyCodeDeepLink(const platform::AppLink& link);
/// A device-registration link: "orgId", "contactId", "time" and "key" all present and not empty.
bool isValidDeviceRegistrationUri(const platform::AppLink& link);

/// The organisation signs in by single sign-on: its enabledSSO is "true" in any letter case.
bool isSsoEnabled(const std::optional<QString>& enabledSso);

/// The single-sign-on page: the portal's page, "?fromApp=Corvane&url=" and the organisation's return
/// address as it is (the portal reads it unencoded).
QString ssoAddress(const QString& ssoPageUrl, const std::optional<QString>& idpDiscoReturnUrl);
/// The return link's credential encoded once as a URI component; the request's query encoding adds the
/// second layer, so the server receives it encoded twice.
QString encodeSsoCredential(const QString& credential);

/// The standard-output line of a registration link (never its key).
QString autoSignupQueryLine(const platform::AppLink& link);
/// The region of a registration link: eu for exactly "EU", else us.
bool isEuRegistration(const platform::AppLink& link);

} // namespace ql::login
