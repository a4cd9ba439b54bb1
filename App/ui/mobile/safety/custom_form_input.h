#pragma once

// The answers of an organisation's custom report form: the rules of each kind of item and the
// app-wide notifier that holds the answers of the form on screen.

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

private:
    QList<FormItemSubmit> m_answers;
    QHash<qint64, rest::QLFormItem> m_itemsById;
    std::uint64_t m_version = 0;
};

extern const NotifierProvider<InputCustomFormNotifier> inputCustomFormNotifierProvider;

} // namespace ql::safety
