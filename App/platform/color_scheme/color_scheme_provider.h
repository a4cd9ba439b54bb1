#pragma once

#include "kernel/providers/provider.h"
#include "platform/color_scheme/color_scheme_source.h"

#include <memory>

namespace ql::platform {

/// The desktop's colour-scheme source for the whole app (the portal's setting); tests override it
/// with a FakeColorSchemeSource.
extern const Provider<std::shared_ptr<ColorSchemeSource>> colorSchemeSourceProvider;

} // namespace ql::platform
