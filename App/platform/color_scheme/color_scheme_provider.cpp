/*
 * Supplies the app's colour-scheme source by building a PortalColorSchemeSource, which reads the
 * current setting while being constructed.
 */
#include "platform/color_scheme/color_scheme_provider.h"

#include "platform/color_scheme/portal_color_scheme_source.h"

namespace ql::platform {

const Provider<std::shared_ptr<ColorSchemeSource>>
    colorSchemeSourceProvider("colorSchemeSourceProvider", [](Ref&) -> std::shared_ptr<ColorSchemeSource> {
        return std::make_shared<PortalColorSchemeSource>();
    });

} // namespace ql::platform
