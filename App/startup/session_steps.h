#pragma once

#include "ql_rest_api/ql_environment.h"
#include "startup/startup_steps.h"

namespace ql::app {

/// The start-up steps of push and the session: push awaited, the session built (a failure logged, the
/// session discarded and the attempt failed), forced debug logging, the run's environment, the managed
/// safety fallbacks, the REST library's environment and the signed-in line.
SessionSteps sessionSteps();

/// The environment named after "Environment." in `text`; qa1 for any other name.
QLEnvironment environmentFromText(const QString& text);

} // namespace ql::app
