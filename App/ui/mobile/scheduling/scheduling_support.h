#pragma once

#include "kernel/providers/ref.h"

#include <QString>

#include <optional>

namespace ql {
class L10n;
namespace ui {
class Toast;
}
} // namespace ql

namespace ql {
class ProviderContainer;
}

namespace ql::scheduling {

/// The stored organisation name of an organisation id; none when unknown or without a name.
std::optional<QString> organizationNameOf(ProviderContainer& container, qint64 organizationId);

/// The texts of the current locale; English while the app has installed no localisation.
const L10n& schedulingTexts();

/// "Something went wrong. Please try again later. error: " and the operation's text, in the current locale.
QString apiErrorText(const QString& operationText);

/// The app's one toast; it shows nothing while no message bar host is attached.
ui::Toast& schedulingToast();

/// Shows the error toast of a failed scheduling call (see `apiErrorText`).
void showApiErrorToast(const Ref& ref, const QString& operationText);

} // namespace ql::scheduling
