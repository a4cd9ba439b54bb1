#pragma once

#include "kernel/providers/provider.h"
#include "ql_ui_toolkit/toast.h"

namespace ql::ui {

/// The app's one toast (`Toast::instance()`); what it shows reaches the message bar host of the main
/// window, and nothing is shown while no host is attached.
extern const Provider<Toast*> toastProvider;

} // namespace ql::ui
