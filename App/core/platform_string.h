#pragma once

#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace ql {

/// The platform name the server knows this device by: "Mac" on this build. Disposed when unused.
inline const FutureProvider<std::optional<QString>> getPlatformStringProvider(
    "getPlatformStringProvider", [](Ref) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Mac"); },
    Lifetime::AutoDispose);

} // namespace ql
