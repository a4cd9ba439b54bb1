#pragma once

#include "kernel/providers/provider.h"
#include "ql_rest_api/api/ql_api_request.h"
#include "ql_rest_api/models/body/ql_chat_bodies.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"
#include "ql_rest_api/models/responses/ql_paginated_dto.h"

namespace ql::rest {

/// The chat endpoints under "<member API root>/secure-chats". Stateless; path arguments are sent as one
/// percent-encoded segment each.
class QLSecureMessagingApi {
public:
    QLSecureMessagingApi(std::shared_ptr<QLHttpClient> client, QString baseUrl) : m_request(std::move(client), std::move(baseUrl))
    {
    }

    /// The chat base address of a member API root.
    static QString chatBaseUrl(const QString& memberApiRoot) { return memberApiRoot + QStringLiteral("/secure-chats"); }
    const QString& baseUrl() const { return m_request.baseUrl(); }

    QCoro::Task<QLJoinChatDto> joinChat(QLJoinChatBody body, QString contextString) const;
    QCoro::Task<QLContactDto> getContactDetail(QString id) const;
    /// Query "limit", "page", "filtered", "deviceId" (left out when none), "publicKey", in this order.
    QCoro::Task<QLPaginatedDto<QLChatInfoDto>> getChats(std::optional<QString> deviceId, bool filtered, int limit, int page,
                                                        QString publicKey) const;
    /// The reply is a bare JSON integer.
    QCoro::Task<qint64> leaveChat(QString contextString) const;
    QCoro::Task<QLCreateChatInvite> patchChatInvites(QString contextString, json::Json changes) const;
    QCoro::Task<QLCreateChatInvite> createDirectoryChat(QLCreateChatInvite invite) const;
    QCoro::Task<QLPatchChatName> patchChatName(QLPatchChatName body, QString contextString) const;
    QCoro::Task<QLRegisterChatDeviceDto> registerDevice(QLRegisterChatDeviceBody body, QString deviceId) const;
    QCoro::Task<QList<QLUnreadMessageDto>> getUnreadMessages(QLUnreadMessagesBody body) const;
    QCoro::Task<QLContactPageDto> getContacts(int limit, int page = 1, qint64 since = 0) const;
    QCoro::Task<QList<QLMessageReceiptDto>> getMessageReceipts(QString messageId) const;

private:
    QLApiRequest m_request;
};

/// Rebuilt whenever the client or the API configuration changes.
extern const Provider<std::shared_ptr<QLSecureMessagingApi>> qlSecureMessagingApiProvider;

} // namespace ql::rest
