#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"

#include "kernel/errors.h"
#include "kernel/net/percent_encoding.h"
#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "router/route_extras.h"

using namespace Qt::StringLiterals;

namespace ql::sm {

const RouterPathParameterKeys RouterKeys::pathParameterKeys;
const RouterExtraKeys RouterKeys::extraKeys;

namespace {

QString decodedPathParameter(const router::RouteState& state, const QString& key)
{
    const QString raw = state.pathParameters.value(key).toString();
    try {
        return net::percentDecode(raw.toUtf8());
    } catch (const std::exception&) {
        return raw; // not valid percent-encoding: the text as it came
    }
}

/// The extra as a map; none when there is no extra.
std::optional<QVariantMap> chatExtraMap(const router::RouteState& state)
{
    if (!state.extra.isValid() || state.extra.isNull())
        return std::nullopt;
    return router::extraMap(state);
}

/// The chat screen `name` with `properties`.
router::PageSpec chatScreen(const QString& name, const QVariantMap& properties)
{
    return {qlChatScreenUrl(name), properties};
}

router::PageSpec buildChat(const router::RouteState& state)
{
    const RouterExtraKeys& extra = RouterKeys::extraKeys;
    const QVariantMap map = router::extraMap(state);
    const auto channel = router::requiredExtra<QString>(map, extra.channel);
    const auto title = router::requiredExtra<QString>(map, extra.appBarTitle);
    const RouterStateX read(state);
    return chatScreen(u"QLSecureMessagingView"_s, {{u"channel"_s, channel},
                                                   {u"contextString"_s, read.contextString()},
                                                   {u"organizationId"_s, read.organizationId()},
                                                   {u"appBarTitle"_s, title}});
}

router::PageSpec buildChatDetail(const Ref& ref, const router::RouteState& state)
{
    const RouterStateX read(state);
    const QString contextString = read.contextString();
    const auto conversation = ref.read(qlSecureMessagingCacheProvider)->getConversationByContextString(contextString);
    if (!conversation)
        throw StateError("No cached chat for the context string \"" + contextString.toStdString() + "\"");
    return chatScreen(u"QLChatSettingsView"_s, {{u"contextString"_s, contextString},
                                                {u"organizationId"_s, read.organizationId()},
                                                {u"channel"_s, conversation->dto.channel}});
}

router::PageSpec buildDirectory(const router::RouteState& state)
{
    const std::optional<QLConversation> conversation = RouterStateX(state).conversation();
    return chatScreen(u"QLContactDirectoryView"_s,
                      {{u"contextString"_s, conversation ? conversation->dto.contextString : u""_s}});
}

router::PageSpec buildChatList(const router::RouteState& state)
{
    return chatScreen(u"QLChatListView"_s, {{u"organizationId"_s, RouterStateX(state).organizationId()}});
}

router::PageSpec buildAwayMessage(const router::RouteState&)
{
    return chatScreen(u"QLAwayMessageSettingsView"_s, {});
}

} // namespace

QString RouterStateX::organizationId() const
{
    return decodedPathParameter(m_state, RouterKeys::pathParameterKeys.organizationId);
}

QString RouterStateX::contextString() const
{
    return decodedPathParameter(m_state, RouterKeys::pathParameterKeys.contextString);
}

std::optional<QString> RouterStateX::channel() const
{
    const auto map = chatExtraMap(m_state);
    return map ? router::optionalExtra<QString>(*map, RouterKeys::extraKeys.channel) : std::nullopt;
}

std::optional<QString> RouterStateX::appBarTitle() const
{
    const auto map = chatExtraMap(m_state);
    return map ? router::optionalExtra<QString>(*map, RouterKeys::extraKeys.appBarTitle) : std::nullopt;
}

std::optional<QLConversation> RouterStateX::conversation() const
{
    const auto map = chatExtraMap(m_state);
    return map ? router::optionalExtra<QLConversation>(*map, RouterKeys::extraKeys.conversation) : std::nullopt;
}

QString qlChatScreenUrl(const QString& name)
{
    return u"qrc:/qt/qml/Quillorane/SecureMessaging/view/"_s + name + u".qml"_s;
}

std::vector<router::Route> qlSecureMessagingRoutes(Ref ref)
{
    const QLChatRouteNames names;
    return {
        {u"/:organizationId/chat/:contextString"_s, &buildChat, names.chat},
        {u"/:organizationId/chat/:contextString/detail"_s,
         [ref](const router::RouteState& state) { return buildChatDetail(ref, state); }, names.chatDetail},
        {u"/chat/contact/directory"_s, &buildDirectory, names.directory},
        {u"/chats/:organizationId"_s, &buildChatList, names.chatList},
        {u"/chats/:organizationId/settings"_s, &buildAwayMessage, names.awayMessage},
    };
}

const Provider<std::shared_ptr<const std::vector<router::Route>>>
    qlSecureMessagingRoutesProvider("qlSecureMessagingRoutesProvider", [](Ref& ref) {
        return std::make_shared<const std::vector<router::Route>>(qlSecureMessagingRoutes(ref));
    });

const Provider<std::shared_ptr<router::AppRouter>>
    qlRouterProvider("qlRouterProvider", [](Ref&) -> std::shared_ptr<router::AppRouter> {
        throw UnsupportedError("The chat engine has no router: the start-up installs the app's router");
    });

const Provider<std::shared_ptr<router::NavigatorKey>>
    qlAppNavKeyProvider("qlAppNavKeyProvider", [](Ref&) -> std::shared_ptr<router::NavigatorKey> {
        throw UnsupportedError("The chat engine has no navigator key: the start-up installs the app's key");
    });

} // namespace ql::sm
