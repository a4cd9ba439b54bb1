/*
 * Builds the chat requests and reads their replies. A call sets up options for verb and path, adds
 * a JSON body or a query where needed, and hands them to m_request, which sends and checks the
 * reply's kind before any DTO is read. One path can serve several calls told apart by the verb, as
 * with PUT and PATCH on a chat. Nothing is kept between calls.
 */
#include "ql_rest_api/api/ql_secure_messaging_api.h"

#include "kernel/json/record_impl.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

using namespace Qt::StringLiterals;

namespace ql::rest {

const Provider<std::shared_ptr<QLSecureMessagingApi>> qlSecureMessagingApiProvider("qlSecureMessagingApiProvider", [](Ref& ref) {
    // The chat base is derived here: a root ending in "/v1" gives "/v1/secure-chats", so the path
    // "/chats" below is sent to "/v1/secure-chats/chats".
    return std::make_shared<QLSecureMessagingApi>(
        ref.watch(qlHttpClientProvider), QLSecureMessagingApi::chatBaseUrl(ref.watch(qLDovrennaApiConfigProvider).baseUrl));
});

namespace {

// Reads the elements as T in the reply's order. One bad element fails the whole list: an object
// followed by 5 throws at the 5, and the record already read is dropped. An empty list gives an
// empty result.
template<typename T>
QList<T> readList(const json::Json& list)
{
    QList<T> result;
    for (const json::Json& element : list) {
        if (!element.is_object())
            throw TypeError(std::string("Invalid type ") + json::typeName(element));
        result.append(T::fromJson(element));
    }
    return result;
}

} // namespace

QCoro::Task<QLJoinChatDto> QLSecureMessagingApi::joinChat(QLJoinChatBody body, QString contextString) const
{
    RequestOptions options = m_request.options("PUT", QLApiRequest::segment(u"/chats"_s, contextString));
    options.body = RequestBody::fromJson(body.toJson());
    co_return QLJoinChatDto::fromJson(co_await m_request.object(std::move(options)));
}

QCoro::Task<QLContactDto> QLSecureMessagingApi::getContactDetail(QString id) const
{
    co_return QLContactDto::fromJson(
        co_await m_request.object(m_request.options("GET", QLApiRequest::segment(u"/contacts"_s, id))));
}

QCoro::Task<QLPaginatedDto<QLChatInfoDto>> QLSecureMessagingApi::getChats(std::optional<QString> deviceId, bool filtered,
                                                                          int limit, int page, QString publicKey) const
{
    RequestOptions options = m_request.options("GET", u"/chats"_s);
    // Numbers and the flag go out as text: limit 20, page 1 and no filtering give limit=20,
    // page=1, filtered=false.
    options.query = {{u"limit"_s, QString::number(limit)},
                     {u"page"_s, QString::number(page)},
                     {u"filtered"_s, filtered ? u"true"_s : u"false"_s}};
    // Appended before publicKey, which so stays last with or without a device.
    if (deviceId)
        options.query.append({u"deviceId"_s, *deviceId});
    options.query.append({u"publicKey"_s, publicKey});
    const json::Json body = co_await m_request.object(std::move(options));
    co_return QLPaginatedDto<QLChatInfoDto>::fromJson(body,
                                                      [](const json::Json& element) { return QLChatInfoDto::fromJson(element); });
}

QCoro::Task<qint64> QLSecureMessagingApi::leaveChat(QString contextString) const
{
    // The suffix is added after the encoding, so its slash stays a separator: context "a/b" gives
    // "/chats/a%2Fb/leave".
    co_return co_await m_request.integer(
        m_request.options("POST", QLApiRequest::segment(u"/chats"_s, contextString) + u"/leave"_s));
}

QCoro::Task<QLCreateChatInvite> QLSecureMessagingApi::patchChatInvites(QString contextString, json::Json changes) const
{
    RequestOptions options = m_request.options("PATCH", QLApiRequest::segment(u"/chats/invitations"_s, contextString));
    // Anything but an object is replaced by {}: null or a list sends an empty patch, while an
    // object goes out as it is.
    options.body = RequestBody::fromJson(changes.is_object() ? json::Json(changes) : json::Json::object());
    co_return QLCreateChatInvite::fromJson(co_await m_request.object(std::move(options)));
}

QCoro::Task<QLCreateChatInvite> QLSecureMessagingApi::createDirectoryChat(QLCreateChatInvite invite) const
{
    RequestOptions options = m_request.options("POST", u"/chats/invitations"_s);
    options.body = RequestBody::fromJson(invite.toJson());
    co_return QLCreateChatInvite::fromJson(co_await m_request.object(std::move(options)));
}

QCoro::Task<QLPatchChatName> QLSecureMessagingApi::patchChatName(QLPatchChatName body, QString contextString) const
{
    RequestOptions options = m_request.options("PATCH", QLApiRequest::segment(u"/chats"_s, contextString));
    options.body = RequestBody::fromJson(body.toJson());
    co_return QLPatchChatName::fromJson(co_await m_request.object(std::move(options)));
}

QCoro::Task<QLRegisterChatDeviceDto> QLSecureMessagingApi::registerDevice(QLRegisterChatDeviceBody body, QString deviceId) const
{
    RequestOptions options = m_request.options("PUT", QLApiRequest::segment(u"/devices"_s, deviceId));
    options.body = RequestBody::fromJson(body.toJson());
    co_return QLRegisterChatDeviceDto::fromJson(co_await m_request.object(std::move(options)));
}

QCoro::Task<QList<QLUnreadMessageDto>> QLSecureMessagingApi::getUnreadMessages(QLUnreadMessagesBody body) const
{
    // The request's parameters travel in a JSON body. The reply has to be a list, and readList()
    // then checks each element.
    RequestOptions options = m_request.options("POST", u"/chats/me"_s);
    options.body = RequestBody::fromJson(body.toJson());
    co_return readList<QLUnreadMessageDto>(co_await m_request.list(std::move(options)));
}

QCoro::Task<QLContactPageDto> QLSecureMessagingApi::getContacts(int limit, int page, qint64 since) const
{
    RequestOptions options = m_request.options("GET", u"/contacts"_s);
    // With the header's defaults, getContacts(50) sends limit=50, page=1, since=0; the zero is
    // sent rather than left out.
    options.query = {
        {u"limit"_s, QString::number(limit)}, {u"page"_s, QString::number(page)}, {u"since"_s, QString::number(since)}};
    co_return QLContactPageDto::fromJson(co_await m_request.object(std::move(options)));
}

QCoro::Task<QList<QLMessageReceiptDto>> QLSecureMessagingApi::getMessageReceipts(QString messageId) const
{
    // An empty JSON list gives an empty QList; a single object in its place is a TypeError.
    co_return readList<QLMessageReceiptDto>(
        co_await m_request.list(m_request.options("GET", QLApiRequest::segment(u"/receipts"_s, messageId))));
}

} // namespace ql::rest
