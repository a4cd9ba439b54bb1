/*
 * Gives the abstract colour-scheme source its defaulted destructor, kept out of the header.
 */
#include "platform/color_scheme/color_scheme_source.h"

namespace ql::platform {

ColorSchemeSource::~ColorSchemeSource() = default;

} // namespace ql::platform
