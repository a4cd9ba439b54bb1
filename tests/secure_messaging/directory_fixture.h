#pragma once

// The chat screens' states signed in as "demo" (contact 1001) on the kit's stateful fake chat server,
// with English chat texts and the program's router (the app's route table with the chat routes at its end)
// installed as the engine's router, as the desktop start-up does.

#include "chat_fixture.h"
#include "chat_texts_fixture.h"
#include "kit/fake_chat_server.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"
#include "ql_secure_messaging/state/ql_participants_state.h"
#include "router/router_providers.h"

#include <QTest>

namespace ql::test {

struct ChatScreensRun {
    /// With `localization` (a screen test's), the chat texts follow it; otherwise English texts of their own.
    explicit ChatScreensRun(Localization* localization = nullptr)
    {
        if (localization) {
            screenTexts = std::make_unique<ChatLocalization>(*localization);
            ChatLocalization::setInstance(screenTexts.get());
        } else {
            texts = std::make_unique<ChatTexts>();
        }
        fx = std::make_unique<ChatFixture>(false, std::vector<Override> {sm::qlRouterProvider.overrideWith(
                                                      [](Ref& ref) { return ref.watch(router::appRouterProvider); })});
        router = fx->container().read(sm::qlRouterProvider);
        run(router->go(QStringLiteral("/home")));
        chat = std::make_unique<FakeChatServer>(fx->service, fx->service);
        const QString token = signIn(QStringLiteral("a-1"), "123", QStringLiteral("t")).accessToken.value;
        chat->addMember(
            {QStringLiteral("demo"), {token}, QStringLiteral("1001"), QStringLiteral("Demo"), QStringLiteral("Member")});
        chat->addMember({QStringLiteral("demo2"),
                         {QStringLiteral("demo2-token")},
                         QStringLiteral("1002"),
                         QStringLiteral("Dana"),
                         QStringLiteral("Second"),
                         {QStringLiteral("Nurses")}});
        run(fx->fx->accounts()->saveMe(rest::QLMyContactDto {QStringLiteral("a-1"), QStringLiteral("1001"),
                                                             QStringLiteral("Demo"), QStringLiteral("Member"),
                                                             QStringLiteral("ACTIVE"), QString()}));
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

    /// Pushes the conversation of `contextString` as a chat notification opens it.
    void pushChat(const QString& contextString)
    {
        const auto conversation = fx->cache()->getConversationByContextString(contextString);
        const QVariantMap extra {{QStringLiteral("channel"), conversation ? conversation->dto.channel : QString()},
                                 {QStringLiteral("appBarTitle"), conversation ? conversation->dto.channelName : QString()}};
        run(router->push(QStringLiteral("/123/chat/") + contextString, extra));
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
