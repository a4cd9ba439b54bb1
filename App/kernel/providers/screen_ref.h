#pragma once

#include "kernel/providers/provider.h"

namespace ql {

/// A provider reference for code outside any provider's build (screens and their helpers), which hand
/// it to operations that take a `Ref`. It is never disposed: what a screen listens to, it keeps in its
/// own `Subscription`s.
inline const Provider<Ref> screenRefProvider("screenRefProvider", [](Ref& ref) { return ref; });

} // namespace ql
