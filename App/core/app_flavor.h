#pragma once

#include <QString>

namespace ql {

/// The build flavour. The delivered build is prod.
enum class AppFlavor { prod, dev };

/// The bare name: "prod" or "dev".
QString name(AppFlavor flavor);

/// The text form: "AppFlavor." followed by the name.
QString toString(AppFlavor flavor);

} // namespace ql
