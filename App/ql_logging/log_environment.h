#pragma once

#include <QString>

namespace ql {

/// The run's environment text ("Environment.<name>"), copied here during start-up. Empty before that,
/// which counts as not production. Outside production, log entries are also copied to the preferences.
void setCurrentEnvironment(const QString& environment);
QString currentEnvironment();
/// True only for "Environment.prod".
bool isProductionEnvironment();

} // namespace ql
