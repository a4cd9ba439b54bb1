/*
 * Hands out the shared toast as a provider that depends on no other.
 */
#include "ql_ui_toolkit/toast_provider.h"

namespace ql::ui {

const Provider<Toast*> toastProvider("toastProvider", [](Ref&) { return &Toast::instance(); });

} // namespace ql::ui
