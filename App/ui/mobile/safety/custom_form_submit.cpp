/*
 * Turns a form's answers into one request and reports how it went. customFormSubmitParam() builds
 * the body from the button's actions, while submitCustomForm() goes from loading through the
 * optional position and the phone number to the repository call. Failures become state instead of
 * leaving the coroutine, so a page learns the outcome by listening.
 */
#include "ui/mobile/safety/custom_form_submit.h"

#include "core/location/ql_location.h"
#include "domain/repositories/safety_repository.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ui/mobile/safety/safety_utils.h"

using namespace Qt::StringLiterals;

namespace ql::safety {

data::safety::FormSubmitParam customFormSubmitParam(const rest::QLCustomButton& button, QList<data::safety::FormItemSubmit> items,
                                                    const std::optional<maps::QLLatLng>& position, QString phoneNumber)
{
    // The id is dereferenced just below, which is undefined for an empty optional.
    if (!button.id)
        throw ArgumentError("A custom form needs a button with an id", "button");
    data::safety::FormSubmitParam param;
    param.buttonId = *button.id;
    const std::optional<rest::QLAction> trigger = getTriggerIncidentAction(button);
    if (trigger && trigger->incidentTemplate)
        param.incidentTemplateId = QString::number(trigger->incidentTemplate->id);
    param.anonymousReport = getAnonymousReportAction(button).has_value();
    param.formItems = std::move(items);
    if (getReportLocationAction(button)) {
        param.location =
            data::safety::FormSubmitLocation {position ? position->latitude() : 0, position ? position->longitude() : 0};
    }
    param.phoneNumber = std::move(phoneNumber);
    return param;
}

QCoro::Task<void> SubmitCustomFormNotifier::submitCustomForm(rest::QLCustomButton button,
                                                             QList<data::safety::FormItemSubmit> items)
{
    // Set before the first wait, so isLoading() already holds while the position is being fetched.
    setState(AsyncValue<QString>::loading());
    const Ref ref = m_ref;
    std::exception_ptr failure;
    QString answer;
    try {
        // Everything the steps need is read before the first wait: the provider may be disposed meanwhile.
        const auto facade = ref.read(location::qlLocationProvider);
        const auto repository = ref.read(data::safety::safetyRepositoryProvider);
        // Checked before the location step, so a button that cannot be submitted does not bring up
        // a location prompt first; customFormSubmitParam() would reject it only afterwards.
        if (!button.id)
            throw ArgumentError("A custom form needs a button with an id", "button");
        std::optional<maps::QLLatLng> position;
        if (getReportLocationAction(button))
            position = co_await facade->requestCurrentLatLongWithManualPermissionPrompt();
        const QString phoneNumber = SafetyUtils::requestPhoneNumber(ref, button);
        data::safety::FormSubmitParam param = customFormSubmitParam(button, std::move(items), position, phoneNumber);
        answer = co_await repository->submitCustomForm(std::move(param));
    } catch (...) {
        // Kept for after the handler, so that success and failure share the mounted check below.
        failure = std::current_exception();
    }
    // A provider disposed during the waits has no state left to set; the outcome is dropped.
    if (!mounted())
        co_return;
    if (failure)
        setState(AsyncValue<QString>::error(failure));
    else
        setState(AsyncValue<QString>::data(answer));
}

// The member coroutine works through `this`. Taking the shared_ptr by value puts an owner into
// this frame until the submission is done.
QCoro::Task<void> submitCustomFormWith(std::shared_ptr<SubmitCustomFormNotifier> notifier, rest::QLCustomButton button,
                                       QList<data::safety::FormItemSubmit> items)
{
    co_await notifier->submitCustomForm(std::move(button), std::move(items));
}

const NotifierProvider<SubmitCustomFormNotifier> submitCustomFormNotifierProvider(
    "submitCustomFormNotifierProvider", [](Ref& ref) { return std::make_shared<SubmitCustomFormNotifier>(ref); },
    Lifetime::AutoDispose);

} // namespace ql::safety
