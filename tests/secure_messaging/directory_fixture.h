#pragma once

// The chat screens' states signed in as "demo" (contact 1001) on the kit's stateful fake chat server,
// with English chat texts and a router holding the chat routes (their pages are only names here).

#include "chat_fixture.h"
#include "chat_texts_fixture.h"
#include "kit/fake_chat_server.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_secure_messaging/state/ql_participants_state.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"

#include <QTest>

namespace ql::test {

inline std::vector<router::Route> chatScreenTestRoutes()
{
    const auto page = [](const QString& name) {
        return [name](const router::RouteState&) { return router::PageSpec {name, {}}; };
    };
    return {{QStringLiteral("/home"), page(QStringLiteral("home"))},
            {QStringLiteral("/chats/:organizationId"), page(QStringLiteral("chatList"))},
            {QStringLiteral("/chat/contact/directory"), page(QStringLiteral("directory"))},
            {QStringLiteral("/:organizationId/chat/:contextString"), page(QStringLiteral("chat"))},
            {QStringLiteral("/:organizationId/chat/:contextString/detail"), page(QStringLiteral("chatDetail"))}};
}

struct ChatScreensRun {
    /// With `localization` (a screen test's), the chat texts follow it; otherwise English texts of their own.
    explicit ChatScreensRun(Localization* localization = nullptr)
        : router(std::make_shared<router::AppRouter>(chatScreenTestRoutes(), QStringLiteral("/home")))
    {
        if (localization) {
            screenTexts = std::make_unique<ChatLocalization>(*localization);
            ChatLocalization::setInstance(screenTexts.get());
        } else {
            texts = std::make_unique<ChatTexts>();
        }
        run(router->start());
        fx = std::make_unique<ChatFixture>(false, std::vector<Override> {sm::qlRouterProvider.overrideWithValue(router)});
        chat = std::make_unique<FakeChatServer>(fx->service, fx->service);
        const QString token = signIn(QStringLiteral("a-1"), "123", QStringLiteral("t")).accessToken.value;
        chat->addMember({QStringLiteral("demo"), {token}, QStringLiteral("1001"), QStringLiteral("Demo"), QStringLiteral("Member")});
        chat->addMember({QStringLiteral("demo2"), {QStringLiteral("demo2-token")}, QStringLiteral("1002"),
                         QStringLiteral("Dana"), QStringLiteral("Second"), {QStringLiteral("Nurses")}});
        run(fx->fx->accounts()->saveMe(rest::QLMyContactDto {QStringLiteral("a-1"), QStringLiteral("1001"), QStringLiteral("Demo"),
                                                             QStringLiteral("Member"), QStringLiteral("ACTIVE"), QString()}));
    }

    ~ChatScreensRun()
    {
        chat.reset();
        fx.reset();
        if (screenTexts)
            ChatLocalization::setInstance(nullptr);
    }

    const QLChatL10n& l10n() const { return *ChatLocalization::instance()->l10n(); }

    /// Registers the device and loads contacts and chats, as the chat start-up does.
    void start()
    {
        run(fx->facade()->registerDevice(QStringLiteral("dev-demo")));
        run(fx->facade()->getAllChatContacts());
        fx->container().invalidate(sm::qlChatUserProvider);
        run(fx->facade()->getAllChats());
    }

    /// Requests of `method` to the member API path ending in `suffix`.
    QList<RecordedRequest> requests(const QByteArray& method, const QString& suffix) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest& request : fx->apiRequests()) {
            if (request.method == method && request.path.endsWith(suffix))
                found.append(request);
        }
        return found;
    }

    QStringList stack() const
    {
        QStringList locations;
        for (const router::StackEntry& entry : router->stack())
            locations.append(entry.state.location);
        return locations;
    }

    ProviderContainer& container() { return fx->container(); }

    std::unique_ptr<ChatTexts> texts;
    std::unique_ptr<ChatLocalization> screenTexts;
    std::shared_ptr<router::AppRouter> router;
    std::unique_ptr<ChatFixture> fx;
    std::unique_ptr<FakeChatServer> chat;
};

} // namespace ql::test
