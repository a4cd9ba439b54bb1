/*
 * Gives the scheduling code its localised texts, the stored names of organisations and an error
 * toast whose message is built from those texts.
 */
#include "ui/mobile/scheduling/scheduling_support.h"

#include "core/http_client/session_manager.h"
#include "core/http_client/session_providers.h"
#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"

namespace ql::scheduling {

const L10n& schedulingTexts()
{
    static const L10nEn english;
    // Looked up on each call and not kept, so a localisation installed later is used from the next
    // call on; the static English texts keep the returned reference valid until then.
    if (Localization* localization = QmlSingletonInstance<Localization>::get(); localization && localization->l10n())
        return *localization->l10n();
    return english;
}

std::optional<QString> organizationNameOf(ProviderContainer& container, qint64 organizationId)
{
    const auto session = container.read(session::sessionManagerProvider);
    const auto* manager = session.valueOrNull();
    // The session may have no value yet or hold a null manager; both give no name.
    if (!manager || !*manager)
        return std::nullopt;
    const auto info = (*manager)->getOrgInfoByOrgId(QString::number(organizationId));
    if (!info || !info->name || info->name->isEmpty())
        return std::nullopt;
    return info->name;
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
