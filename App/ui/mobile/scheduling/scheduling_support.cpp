#include "ui/mobile/scheduling/scheduling_support.h"

#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast_provider.h"

namespace ql::scheduling {

const L10n& schedulingTexts()
{
    static const L10nEn english;
    if (Localization* localization = QmlSingletonInstance<Localization>::get(); localization && localization->l10n())
        return *localization->l10n();
    return english;
}

QString apiErrorText(const QString& operationText)
{
    return schedulingTexts().genericAPIExceptionMessage(operationText);
}

void showApiErrorToast(const Ref& ref, const QString& operationText)
{
    ref.read(ui::toastProvider)->show(apiErrorText(operationText), ui::ToastType::Error);
}

} // namespace ql::scheduling
