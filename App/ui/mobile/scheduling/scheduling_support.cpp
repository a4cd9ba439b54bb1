#include "ui/mobile/scheduling/scheduling_support.h"

#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"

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

void showApiErrorToast(const Ref&, const QString& operationText)
{
    schedulingToast().show(apiErrorText(operationText), ui::ToastType::Error);
}

ui::Toast& schedulingToast()
{
    return ui::Toast::instance();
}

} // namespace ql::scheduling
