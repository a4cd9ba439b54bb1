#pragma once

// A location tracker that records "start" and "stop"; a start may wait for a gate or fail.

#include "core/location/location_tracker.h"
#include "kernel/errors.h"
#include "kit/gate.h"

#include <QStringList>

namespace ql::test {

class ScriptedTracker final : public location::ILocationTracker {
public:
    QCoro::Task<void> startBackgroundLocation() override
    {
        calls.append(QStringLiteral("start"));
        if (holdStart) {
            holdStart = false;
            co_await gate.wait();
        }
        if (failStart)
            throw Exception("udId unavailable");
    }
    QCoro::Task<void> stopTracking() override
    {
        calls.append(QStringLiteral("stop"));
        co_return;
    }
    QCoro::Task<void> updateConfig(bool) override { co_return; }
    QCoro::Task<void> onAppResume() override { co_return; }

    QStringList calls;
    bool holdStart = false;
    bool failStart = false;
    Gate gate;
};

} // namespace ql::test
