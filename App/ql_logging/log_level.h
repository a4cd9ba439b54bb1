#pragma once

namespace ql {

/// The levels of a log entry.
enum class LogLevel { Trace, Debug, Info, Warning, Error, Fatal };

} // namespace ql
