#pragma once

// The standalone fake server's sample answers (tools/fake_server/sample_data.json) on a test's server,
// so tests can check that they serve every call. Needs the library ql_fake_server_routes.

#include "kit/fake_api_server.h"
#include "route_data.h"

#include <QFile>
#include <QString>

namespace ql::test {

/// Scripts every sample route on `server`; false, with `error` set, when the file cannot be read.
inline bool addSampleRoutes(FakeApiServer& server, QString* error)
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
    return true;
}

} // namespace ql::test
