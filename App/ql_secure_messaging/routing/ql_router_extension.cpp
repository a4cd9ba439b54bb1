/*
 * Turns chat navigation requests into named routes on the app's router and reads the router's
 * location back to tell which chat is on top. The organisation and context string travel as path
 * parameters, the channel and title as extras. Opening a chat pushes its page first and joins
 * afterwards if the cache lacks it; the join's outcome then replaces that page or pops back
 * towards the chat list. No state is kept here: the coroutines hold shared pointers by value, so a
 * spawned join keeps its router and service alive.
 */
#include "ql_secure_messaging/routing/ql_router_extension.h"

#include "kernel/async/spawn.h"
#include "kernel/net/percent_encoding.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"

using namespace Qt::StringLiterals;

namespace ql::sm::RouterExtension {

namespace {

QVariantMap chatParameters(const QString& organizationId, const QString& contextString)
{
    const RouterPathParameterKeys& keys = RouterKeys::pathParameterKeys;
    return {{keys.organizationId, organizationId}, {keys.contextString, contextString}};
}

QVariantMap organizationParameters(const QString& organizationId)
{
    return {{RouterKeys::pathParameterKeys.organizationId, organizationId}};
}

QVariantMap chatExtra(const QLConversation& conversation)
{
    const RouterExtraKeys& keys = RouterKeys::extraKeys;
    // Never a null text: an empty channel or title is still a given extra.
    return {{keys.channel, conversation.dto.channel.isNull() ? u""_s : conversation.dto.channel},
            {keys.appBarTitle, conversation.dto.channelName.isNull() ? u""_s : conversation.dto.channelName}};
}

// Drops the query, so that it does not end up in the last segment: "/o1/chat/c1?x=1" becomes
// "/o1/chat/c1".
QString pathOf(const QString& location)
{
    const qsizetype question = location.indexOf(u'?');
    return question < 0 ? location : location.left(question);
}

/// Joins the chat the route was pushed for, then replaces or leaves that route.
QCoro::Task<void> joinPushedChat(std::shared_ptr<router::AppRouter> router, QString organizationId, QString contextString,
                                 std::shared_ptr<QLPubNubService> pubSub)
{
    const std::optional<QLConversation> joined = co_await pubSub->joinFetchHistoryAndSetupSubscription(u"dummy"_s, contextString);
    if (!joined) {
        co_await popUntilChatList(router, organizationId);
        co_return;
    }
    // The member may have left the chat while the join ran. Without this test the replacement
    // would overwrite whatever page is on top by then.
    if (isConversationOnCurrentRoute(*router, contextString))
        pushChatReplacement(*router, organizationId, *joined);
}

} // namespace

QStringList currentSegments(const router::AppRouter& router)
{
    // Splitting comes before decoding, so an encoded slash inside a context string does not create
    // an extra segment and shift the indexes callers rely on.
    QStringList segments = pathOf(router.location()).split(u'/');
    for (QString& segment : segments) {
        try {
            // When decoding throws, the assignment does not happen and the segment keeps its raw
            // text.
            segment = net::percentDecode(segment.toUtf8());
        } catch (const std::exception&) {
            // Not valid percent-encoding: compared as it stands.
        }
    }
    return segments;
}

QCoro::Task<void> pushChat(std::shared_ptr<router::AppRouter> router, QString organizationId, QLConversation conversation,
                           std::shared_ptr<QLSecureMessagingCache> cache, std::shared_ptr<QLPubNubService> pubSub)
{
    const QString contextString = conversation.dto.contextString;
    const QVariantMap parameters = chatParameters(organizationId, contextString);
    const QVariantMap extra = chatExtra(conversation);
    co_await router->pushNamed(QLChatRouteNames::chat, parameters, extra);
    // The cache is asked after the push has been awaited, so a chat that was cached in the
    // meantime is not joined again.
    if (!cache->getConversationByContextString(contextString))
        spawn(joinPushedChat(router, organizationId, contextString, pubSub));
}

void pushChatReplacement(router::AppRouter& router, const QString& organizationId, const QLConversation& conversation)
{
    router.replaceNamed(QLChatRouteNames::chat, chatParameters(organizationId, conversation.dto.contextString),
                        chatExtra(conversation));
}

QCoro::Task<void> popUntilChatList(std::shared_ptr<router::AppRouter> router, QString organizationId)
{
    QString chatList;
    // Without an organisation no list location can be built. The text stays empty, and the loop
    // below then pops until nothing more can be popped or a page refuses.
    if (!organizationId.isEmpty())
        chatList = router->namedLocation(QLChatRouteNames::chatList, organizationParameters(organizationId));
    while (router->canPop()) {
        // Compares the whole location, query included. With list, chat and detail stacked, the
        // loop pops detail, then chat, and stops once the location equals the list's.
        if (!chatList.isEmpty() && router->location() == chatList)
            co_return;
        if (!co_await router->pop())
            co_return; // the page refused: popping again would ask it again for ever
    }
}

bool isChatRoute(const router::AppRouter& router)
{
    return router.location().contains(u"/chat/"_s);
}

bool isConversationOnCurrentRoute(const router::AppRouter& router, const QString& contextString)
{
    // Only the last segment is compared, so the detail page "/o1/chat/c1/detail" does not count as
    // chat "c1", and a finished join leaves it in place. Splitting yields at least one segment
    // even for an empty location, so constLast() has an element to return.
    return isChatRoute(router) && currentSegments(router).constLast() == contextString;
}

QCoro::Task<void> pushChatList(std::shared_ptr<router::AppRouter> router, QString organizationId)
{
    const QVariantMap parameters = organizationParameters(organizationId);
    co_await router->pushNamed(QLChatRouteNames::chatList, parameters);
}

QCoro::Task<void> pushChatDetails(std::shared_ptr<router::AppRouter> router, QString organizationId, QString contextString)
{
    const QVariantMap parameters = chatParameters(organizationId, contextString);
    co_await router->pushNamed(QLChatRouteNames::chatDetail, parameters);
}

QCoro::Task<void> pushDirectory(std::shared_ptr<router::AppRouter> router, std::optional<QLConversation> conversation)
{
    QVariantMap extra;
    // The extra is present only when a conversation is given; its absence is how the directory
    // route can tell creating a chat from adding people. The conversation is wrapped as a whole in
    // the QVariant, so it has to be read back as a QLConversation.
    if (conversation)
        extra.insert(RouterKeys::extraKeys.conversation, QVariant::fromValue(*conversation));
    co_await router->pushNamed(QLChatRouteNames::directory, QVariantMap(), extra);
}

QCoro::Task<void> pushAwayMessageSettings(std::shared_ptr<router::AppRouter> router, QString organizationId)
{
    const QVariantMap parameters = organizationParameters(organizationId);
    co_await router->pushNamed(QLChatRouteNames::awayMessage, parameters);
}

} // namespace ql::sm::RouterExtension
