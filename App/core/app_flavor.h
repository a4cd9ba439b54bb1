#pragma once

#include "kernel/providers/provider.h"

#include <QString>

namespace ql {

/// The build flavour. The delivered build is prod.
enum class AppFlavor { prod, dev };

/// The bare name: "prod" or "dev".
QString name(AppFlavor flavor);

/// The text form: "AppFlavor." followed by the name.
QString toString(AppFlavor flavor);

/// The build's flavour, chosen when the program is built (always prod for the delivered build). On
/// creation it writes the console line "appFlavorFromEnvironmentVariable=null".
AppFlavor buildFlavor();

extern const Provider<AppFlavor> flavorProvider;

} // namespace ql
