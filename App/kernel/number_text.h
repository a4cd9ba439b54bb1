#pragma once

#include <QString>

namespace ql {

/// A double in the shortest decimal form that reads back as the same double, a whole number keeping one
/// decimal zero: 45.0, 7.5, -0.1276, 1e+21. JSON bodies are written the same way, so texts and requests agree.
QString shortestNumberText(double value);

} // namespace ql
