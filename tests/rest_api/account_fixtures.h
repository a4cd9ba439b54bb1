#pragma once

// Sign-in replies for the account store and interceptor tests.

#include "kernel/json/json.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

namespace ql::test {

/// An unsigned JSON Web Token with the given claims (compact JSON text).
inline QString jwt(const QByteArray& claims)
{
    const auto part = [](const QByteArray& text) {
        return text.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part("{\"alg\":\"none\",\"typ\":\"JWT\"}") + '.' + part(claims) + ".sig");
}

/// The JSON of a sign-in reply: access token `access` (a JWT for organisation `orgId`), refresh token
/// `refresh`, client "client-<account>".
inline QByteArray authorizationJson(const QString& account, const QString& access, const QString& refresh)
{
    json::Json token = json::Json::object();
    json::Json reply = json::Json::object();
    reply["clientId"] = (QStringLiteral("client-") + account).toStdString();
    token["grantDate"] = "2024-01-01T00:00:00.000Z";
    token["expireDate"] = "2030-05-06T07:08:09.010Z";
    token["value"] = access.toStdString();
    reply["accessToken"] = token;
    token["expireDate"] = "2031-01-01T00:00:00.000Z";
    token["value"] = refresh.toStdString();
    reply["refreshToken"] = token;
    reply["individualAccountId"] = account.toStdString();
    return json::dump(reply);
}

/// A sign-in reply whose access token is a JWT naming organisation `orgId`, with a marker `tag` so
/// tokens differ between replies.
inline QByteArray signInJson(const QString& account, const QByteArray& orgIdJson, const QString& tag)
{
    return authorizationJson(account, jwt("{\"orgId\":" + orgIdJson + ",\"t\":\"" + tag.toUtf8() + "\"}"),
                             QStringLiteral("refresh-") + account + u'-' + tag);
}

inline rest::QLAuthorizationDto signIn(const QString& account, const QByteArray& orgIdJson, const QString& tag)
{
    return rest::QLAuthorizationDto::fromJson(json::parse(signInJson(account, orgIdJson, tag)));
}

} // namespace ql::test
