#pragma once

// The safety features as the home tab reaches them. Running a button arrives with the safety pages;
// until then a button does nothing.

#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"

#include <qcoro/qcorotask.h>

namespace ql::safety {

class SafetyActions {
public:
    virtual ~SafetyActions() = default;
    /// Runs an organisation button by its type and actions.
    virtual QCoro::Task<void> performAction(rest::QLCustomButton button)
    {
        Q_UNUSED(button);
        co_return;
    }
};

extern const Provider<std::shared_ptr<SafetyActions>> safetyActionsProvider;

} // namespace ql::safety
