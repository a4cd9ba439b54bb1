#pragma once

#include "kit/fake_api_server.h"
#include "kit/patience.h"

#include <QElapsedTimer>
#include <QTest>

namespace ql::test {

/// Lets the work a test case started end against its own server before the case tears down: waits until
/// no request has reached `server` for 100 ms (at most the kit's patience). Left running, that work would resume in the
/// next case and fail there.
inline void waitUntilQuiet(const FakeApiServer& server)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    qsizetype seen = server.requests().size();
    while (quiet.elapsed() < 100 && total.elapsed() < patienceMs()) {
        QTest::qWait(10);
        if (server.requests().size() != seen) {
            seen = server.requests().size();
            quiet.restart();
        }
    }
}

} // namespace ql::test
