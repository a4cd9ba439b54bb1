#pragma once

// The standalone fake server's sample answers (tools/fake_server/sample_data.json) and sample chat on a test's server,
// so tests can check that they serve every call. Needs the library ql_fake_server_routes.

#include "kit/fake_api_server.h"
#include "kit/fake_chat_server.h"
#include "kit/fake_pubsub_service.h"
#include "route_data.h"
#include "sample_chat.h"

#include <QFile>
#include <QString>

namespace ql::test {

/// Scripts every sample route on `server`, and the sample's chat server (over a publish/subscribe
/// service that is not listening), both owned by `server`; `chat` is set to the chat server when given.
/// False, with `error` set, when the file cannot be read.
inline bool addSampleRoutes(FakeApiServer& server, QString* error, FakeChatServer** chat = nullptr)
{
    QFile file(QStringLiteral(QL_SOURCE_DIR "/tools/fake_server/sample_data.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const auto routes = parseRouteData(file.readAll(), error);
    if (!routes)
        return false;
    addRoutes(server, *routes);
    auto* pubSub = new FakePubSubService(&server);
    auto* chatServer = new FakeChatServer(server, *pubSub, QStringLiteral("/api/v2"), &server);
    addSampleChat(*chatServer);
    if (chat)
        *chat = chatServer;
    return true;
}

} // namespace ql::test
