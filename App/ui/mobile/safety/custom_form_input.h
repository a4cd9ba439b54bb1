#pragma once

// The answers of an organisation's custom report form: the rules of each kind of item and the
// app-wide notifier that holds the answers of the form on screen.

#include "core/http_client/member_kept_state.h"
#include "data/models/safety/safety_requests.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace ql::safety {

using data::safety::FormItemSubmit;

/// The kinds of form item the app can show, in this order: "Textbox", "Textarea", "Single",
/// "Multiple", "Date". An item of any other kind, or without one, gets an empty page and no answer.
const QStringList& supportedFormItemType();

bool isSupportedFormItem(const rest::QLFormItem& item);
/// "Textbox" and "Textarea".
bool isTextFormItem(const rest::QLFormItem& item);

/// The values an item's answer starts with: [""] for the text kinds, the item's `defaultValues` for
/// "Multiple" (whether or not an option has them), none for "Single" and "Date".
QList<QString> initialFormValues(const rest::QLFormItem& item);

/// The answer an item starts with.
FormItemSubmit initialFormAnswer(const rest::QLFormItem& item);

/// Whether the member may go on from `item`: an item that is not required, and an unsupported item
/// (it has no answer), always; a required text item when its first value is a non-empty text; any
/// other required item when it has a value. A required supported item without an answer is not.
bool isFormItemValid(const rest::QLFormItem& item, const FormItemSubmit* answer);

/// The option texts a choice item offers, in order: an option without a text can be neither shown
/// nor sent and is left out. The text is both the label and the answer; `value` is never used.
QStringList offeredFormOptions(const rest::QLFormItem& item);

/// The option texts an item's page shows: the offered options and, for "Multiple", after them each
/// default value that no option offers. Such a default is sent with the form, so it is shown checked
/// and the member can uncheck it.
QStringList shownFormOptions(const rest::QLFormItem& item);

/// A text item's values for the field's whole text: [text], or none once the field is empty.
QList<QString> textFormValues(const QString& text);

/// A "Multiple" item's values after a box was toggled: a newly checked text is appended (never twice),
/// an unchecked text removed; the others keep their order.
QList<QString> toggledFormValues(QList<QString> values, const QString& text, bool checked);

/// A "Date" item's value: the picked day at the time of day of `now` (local time), converted to UTC and
/// written "yyyy-MM-ddTHH:mm:ss.zzzZ" (the stored UTC day can differ from the picked one).
QString formDateValue(QDate picked, const QDateTime& now);

/// The local day a date value names, or an invalid date when the text is no such value.
QDate formDateFromValue(const QString& value);

/// The answers of the form on screen: one per supported item, in template order. `version` changes
/// with every published change, so listeners hear each one.
struct CustomFormAnswers {
    std::uint64_t version = 0;
    QList<FormItemSubmit> answers;
    friend bool operator==(const CustomFormAnswers&, const CustomFormAnswers&) = default;
};

/// The answers of the form on screen (provider `inputCustomFormNotifierProvider`, kept for the run).
/// Each opening of a form resets them with `initValue`; only `valueChanged` tells listeners.
class InputCustomFormNotifier : public Notifier<CustomFormAnswers> {
public:
    InputCustomFormNotifier() : Notifier<CustomFormAnswers>(CustomFormAnswers {}) {}

    /// Starts a form: clears the answers and the items without telling listeners, then records every
    /// item by id and the initial answer of each supported item, in template order.
    void initValue(const QList<rest::QLFormItem>& items);
    /// The answer of a supported item; StateError for an id without one.
    FormItemSubmit getValue(qint64 id) const;
    /// The answer of `id`, or nullptr.
    const FormItemSubmit* findValue(qint64 id) const;
    /// Stores `answer` under its id and publishes a fresh copy. An answer for an id that has no
    /// supported item in the form is ignored: such an item is never sent.
    void valueChanged(FormItemSubmit answer);
    /// The answers to send, in template order: a "Single" or "Date" answer only when its first value
    /// is a non-empty text, every other answer unchanged.
    QList<FormItemSubmit> validValues() const;

    /// The current answers (also those not yet published).
    const QList<FormItemSubmit>& answers() const { return m_answers; }
    /// Takes back answers the member gave this form before (after `initValue`, without telling
    /// listeners); answers of items the form no longer has are dropped.
    void restoreValues(const QList<FormItemSubmit>& answers);

private:
    QList<FormItemSubmit> m_answers;
    QHash<qint64, rest::QLFormItem> m_itemsById;
    std::uint64_t m_version = 0;
};

extern const NotifierProvider<InputCustomFormNotifier> inputCustomFormNotifierProvider;

/// What the member entered in one button's form while its page was on screen: the form's items (by id),
/// the answers and the page shown.
struct KeptCustomForm {
    QList<qint64> itemIds;
    QList<FormItemSubmit> answers;
    int currentIndex = 0;
    friend bool operator==(const KeptCustomForm&, const KeptCustomForm&) = default;
};

/// The forms of the signed-in member not sent and not left, by button id: a form page taken off the screen
/// without the member leaving it (an alert that opened by itself over it) opens again where the member was.
/// A form left by its exit dialog or sent is not kept; all go when the signed-in account changes.
class KeptCustomForms : public session::MemberKeptNotifier<QHash<qint64, KeptCustomForm>> {
public:
    explicit KeptCustomForms(Ref ref);

    /// The form of `buttonId` if it is kept for these items.
    std::optional<KeptCustomForm> kept(qint64 buttonId, const QList<qint64>& itemIds) const;
    void keep(qint64 buttonId, KeptCustomForm form);
    void forget(qint64 buttonId);
};

extern const NotifierProvider<KeptCustomForms> keptCustomFormsProvider;

} // namespace ql::safety
