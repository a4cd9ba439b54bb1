#pragma once

#include "kernel/providers/ref.h"

#include <QString>

namespace ql {
class L10n;
namespace ui {
class Toast;
}
} // namespace ql

namespace ql::scheduling {

/// The texts of the current locale; English while the app has installed no localisation.
const L10n& schedulingTexts();

/// "Something went wrong. Please try again later. error: " and the operation's text, in the current locale.
QString apiErrorText(const QString& operationText);

/// The app's one toast; it shows nothing while no message bar host is attached.
ui::Toast& schedulingToast();

/// Shows the error toast of a failed scheduling call (see `apiErrorText`).
void showApiErrorToast(const Ref& ref, const QString& operationText);

} // namespace ql::scheduling
