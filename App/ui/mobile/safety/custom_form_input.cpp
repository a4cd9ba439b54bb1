/*
 * Holds the answers to a custom report form and the rules that depend on an item's kind: what an
 * answer starts with, when it is complete and how input turns into values. InputCustomFormNotifier
 * must be given the items through initValue first, because valueChanged and restoreValues only
 * replace answers that exist by then; validValues then picks what to send. KeptCustomForms
 * separately keeps a snapshot of answers and page per button, which is handed out again only for
 * the same items.
 */
#include "ui/mobile/safety/custom_form_input.h"

#include "core/http_client/session_providers.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

const QString kFormSingle = u"Single"_s;
const QString kFormMultiple = u"Multiple"_s;
const QString kFormDate = u"Date"_s;
// The T is quoted to be written as a plain letter. The format carries no zone, so formDateValue
// adds the Z itself.
const QString kFormDateFormat = u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s;

QString formItemKind(const rest::QLFormItem& item)
{
    // A missing type becomes an empty text, which equals none of the kinds.
    return item.type.value_or(QString());
}

bool hasNonEmptyFirst(const FormItemSubmit& answer)
{
    // Emptiness is tested first because first() needs an element. Both [] and [""] count as
    // unanswered.
    return !answer.values.isEmpty() && !answer.values.first().isEmpty();
}

} // namespace

const QStringList& supportedFormItemType()
{
    static const QStringList kinds {u"Textbox"_s, u"Textarea"_s, kFormSingle, kFormMultiple, kFormDate};
    return kinds;
}

bool isSupportedFormItem(const rest::QLFormItem& item)
{
    return item.type && supportedFormItemType().contains(*item.type);
}

bool isTextFormItem(const rest::QLFormItem& item)
{
    const QString kind = formItemKind(item);
    return kind == u"Textbox"_s || kind == u"Textarea"_s;
}

QList<QString> initialFormValues(const rest::QLFormItem& item)
{
    if (isTextFormItem(item))
        return {QString()};
    if (formItemKind(item) == kFormMultiple)
        return item.defaultValues;
    return {};
}

FormItemSubmit initialFormAnswer(const rest::QLFormItem& item)
{
    return FormItemSubmit {item.id, item.name, initialFormValues(item)};
}

bool isFormItemValid(const rest::QLFormItem& item, const FormItemSubmit* answer)
{
    if (!item.isRequired || !isSupportedFormItem(item))
        return true;
    if (!answer)
        return false;
    // A text answer starts as [""], which is not an empty list, so its first value has to be
    // looked at.
    if (isTextFormItem(item))
        return hasNonEmptyFirst(*answer);
    return !answer->values.isEmpty();
}

QStringList offeredFormOptions(const rest::QLFormItem& item)
{
    QStringList texts;
    for (const rest::QLVariableOption& option : item.variableOptions) {
        if (option.text && !option.text->isEmpty())
            texts.append(*option.text);
    }
    return texts;
}

QStringList shownFormOptions(const rest::QLFormItem& item)
{
    QStringList texts = offeredFormOptions(item);
    if (formItemKind(item) != kFormMultiple)
        return texts;
    // The contains test also sees defaults appended earlier in this loop: options A, B with
    // defaults B, C, C give A, B, C.
    for (const QString& value : item.defaultValues) {
        if (!value.isEmpty() && !texts.contains(value))
            texts.append(value);
    }
    return texts;
}

QList<QString> textFormValues(const QString& text)
{
    if (text.isEmpty())
        return {};
    return {text};
}

QList<QString> toggledFormValues(QList<QString> values, const QString& text, bool checked)
{
    if (checked) {
        if (!values.contains(text))
            values.append(text);
    } else {
        values.removeAll(text);
    }
    return values;
}

QString formDateValue(QDate picked, const QDateTime& now)
{
    // The time of day is taken in local time to fit the picked local day. In UTC+2, the 10th
    // picked at 01:30 is written as the 9th at 23:30Z, and formDateFromValue turns that back into
    // the 10th.
    const QDateTime local = now.toLocalTime();
    const QDateTime moment(picked, local.time(), Qt::LocalTime);
    return moment.toUTC().toString(kFormDateFormat) + u'Z';
}

QDate formDateFromValue(const QString& value)
{
    // The trailing Z makes Qt read the text as UTC; a text without a zone is read as local time.
    QDateTime moment = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (!moment.isValid())
        return {};
    return moment.toLocalTime().date();
}

void InputCustomFormNotifier::initValue(const QList<rest::QLFormItem>& items)
{
    m_answers.clear();
    m_itemsById.clear();
    for (const rest::QLFormItem& item : items) {
        // Unsupported items are recorded too, although they get no answer. With a repeated id the
        // later item wins.
        m_itemsById.insert(item.id, item);
        if (!isSupportedFormItem(item))
            continue;
        // A second item with the same id takes the first one's place, as a keyed map does.
        const FormItemSubmit answer = initialFormAnswer(item);
        bool replaced = false;
        for (FormItemSubmit& existing : m_answers) {
            if (existing.id == item.id) {
                existing = answer;
                replaced = true;
            }
        }
        if (!replaced)
            m_answers.append(answer);
    }
}

// The pointer goes into m_answers: use it before the next initValue, valueChanged or
// restoreValues, which may move or free the elements.
const FormItemSubmit* InputCustomFormNotifier::findValue(qint64 id) const
{
    for (const FormItemSubmit& answer : m_answers) {
        if (answer.id == id)
            return &answer;
    }
    return nullptr;
}

FormItemSubmit InputCustomFormNotifier::getValue(qint64 id) const
{
    if (const FormItemSubmit* answer = findValue(id))
        return *answer;
    throw StateError("No answer for form item " + std::to_string(id));
}

void InputCustomFormNotifier::valueChanged(FormItemSubmit answer)
{
    bool stored = false;
    // Looping by non-const reference detaches m_answers from the list in the last published state,
    // so listeners holding that state do not see it change.
    for (FormItemSubmit& existing : m_answers) {
        if (existing.id == answer.id) {
            existing = answer;
            stored = true;
        }
    }
    if (!stored)
        return;
    // The version takes part in the comparison of states, so storing an equal answer again still
    // makes a different state.
    setState(CustomFormAnswers {++m_version, m_answers});
}

QList<FormItemSubmit> InputCustomFormNotifier::validValues() const
{
    QList<FormItemSubmit> chosen;
    for (const FormItemSubmit& answer : m_answers) {
        const QString kind = formItemKind(m_itemsById.value(answer.id));
        // Only the choice and date kinds are dropped when unanswered; an empty text answer [""] or
        // a "Multiple" answer without values is still sent.
        if ((kind == kFormSingle || kind == kFormDate) && !hasNonEmptyFirst(answer))
            continue;
        chosen.append(answer);
    }
    return chosen;
}

void InputCustomFormNotifier::restoreValues(const QList<FormItemSubmit>& answers)
{
    // Nothing is published here, so listeners first get the restored answers with the next
    // valueChanged.
    for (const FormItemSubmit& answer : answers) {
        for (FormItemSubmit& existing : m_answers) {
            if (existing.id == answer.id)
                existing = answer;
        }
    }
}

KeptCustomForms::KeptCustomForms(Ref ref) : MemberKeptNotifier(std::move(ref)) {}

std::optional<KeptCustomForm> KeptCustomForms::kept(qint64 buttonId, const QList<qint64>& itemIds) const
{
    const auto found = state().constFind(buttonId);
    // The order of the ids counts as well: a form kept for 1, 2 is not given out for 2, 1.
    if (found == state().constEnd() || found->itemIds != itemIds)
        return std::nullopt;
    return *found;
}

void KeptCustomForms::keep(qint64 buttonId, KeptCustomForm form)
{
    // value() answers with an empty form for an unknown button, so without the contains test a
    // first form equal to the empty one would not be kept.
    if (state().value(buttonId) == form && state().contains(buttonId))
        return;
    // The change is made on a copy, and setState then replaces the whole map.
    QHash<qint64, KeptCustomForm> next = state();
    next.insert(buttonId, std::move(form));
    setState(std::move(next));
}

void KeptCustomForms::forget(qint64 buttonId)
{
    // Leaving early avoids publishing a state in which nothing changed.
    if (!state().contains(buttonId))
        return;
    QHash<qint64, KeptCustomForm> next = state();
    next.remove(buttonId);
    setState(std::move(next));
}

const NotifierProvider<KeptCustomForms> keptCustomFormsProvider("keptCustomFormsProvider",
                                                                [](Ref& ref) { return std::make_shared<KeptCustomForms>(ref); });

const NotifierProvider<InputCustomFormNotifier> inputCustomFormNotifierProvider("inputCustomFormNotifierProvider", [](Ref&) {
    return std::make_shared<InputCustomFormNotifier>();
});

} // namespace ql::safety
