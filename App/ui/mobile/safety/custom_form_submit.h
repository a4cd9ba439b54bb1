#pragma once

// Sending a custom report form: the body the member API gets and the notifier that holds the outcome
// of the last submission.

#include "data/models/safety/safety_requests.h"
#include "kernel/providers/async_value.h"
#include "kernel/providers/provider.h"
#include "ql_maps/ql_lat_lng.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql::safety {

/// The body of a form's submission, every member set: the button's id ("buttonId"), the template's
/// id in decimal or "" without one, "anonymousReport" when the button has that action, the answers,
/// the position (0, 0 without one) only with a "reportLocation" action, and `phoneNumber` as given.
/// ArgumentError for a button without an id: such a button cannot be submitted.
data::safety::FormSubmitParam customFormSubmitParam(const rest::QLCustomButton& button, QList<data::safety::FormItemSubmit> items,
                                                    const std::optional<maps::QLLatLng>& position, QString phoneNumber);

/// The outcome of the last submission: none before the first, then loading, the answer text or the
/// failure.
using SubmitCustomFormState = std::optional<AsyncValue<QString>>;

/// Sends a form's answers (provider `submitCustomFormNotifierProvider`, disposed when no page listens).
class SubmitCustomFormNotifier : public Notifier<SubmitCustomFormState> {
public:
    explicit SubmitCustomFormNotifier(Ref ref) : Notifier<SubmitCustomFormState>(std::nullopt), m_ref(std::move(ref)) {}

    /// Loading; then, with a "reportLocation" action, the position with the manual location prompt;
    /// the callback number with a "sendPhoneNumber" action; then POST "/contacts/custom-forms". The
    /// state becomes the answer text or the failure (any failure, the request's or a button without an
    /// id); nothing else handles it. Never fails.
    QCoro::Task<void> submitCustomForm(rest::QLCustomButton button, QList<data::safety::FormItemSubmit> items);

    bool isLoading() const { return state() && state()->isLoading(); }

private:
    Ref m_ref;
};

/// Runs a submission while holding `notifier`, so the notifier outlives a page that goes meanwhile.
QCoro::Task<void> submitCustomFormWith(std::shared_ptr<SubmitCustomFormNotifier> notifier, rest::QLCustomButton button,
                                       QList<data::safety::FormItemSubmit> items);

extern const NotifierProvider<SubmitCustomFormNotifier> submitCustomFormNotifierProvider;

} // namespace ql::safety
