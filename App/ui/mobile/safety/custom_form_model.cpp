/*
 * Drives a paged report form for QML: a button's template supplies the rows, while the answers
 * live in a shared input notifier and are looked up by item id. Setting the button fills the model
 * and seeds that notifier; opened() then puts a hook on the route that refuses pops and asks for
 * the exit dialog. Edits go to the notifier, whose change comes back through a subscription to
 * refresh the roles, the validity and the kept copy. submitForm() sends the valid answers, and the
 * outcome arrives the same way, ending in a toast or in the confirmation page.
 */
#include "ui/mobile/safety/custom_form_model.h"

#include "core/error_handling/exception_handler.h"
#include "core/utils/icu_date_format.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/providers/screen_ref.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/html_page.h"
#include "ql_ui_toolkit/toast.h"
#include "router/router_providers.h"
#include "ui/mobile/safety/custom_form_input.h"
#include "ui/mobile/safety/custom_form_submit.h"
#include "ui/mobile/safety/safety_navigation.h"
#include "ui/mobile/safety/safety_utils.h"

#include <QLocale>
#include <QPointer>
#include <QVariantMap>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::safety {

namespace {

/// The days a date item reaches either side of today.
constexpr int kFormDateRangeDays = 3000;
/// The lines a text item grows to without a limit.
constexpr int kFormTextMaxLines = 100;

// A kind outside these five, or an item without a type, gets an empty instruction.
QString formInstruction(const rest::QLFormItem& item)
{
    const L10n& texts = Localization::current();
    const QString kind = item.type.value_or(QString());
    QString instruction;
    if (kind == u"Textbox"_s || kind == u"Textarea"_s)
        instruction = texts.formInstructionTextarea();
    else if (kind == u"Single"_s)
        instruction = texts.formInstructionSingle();
    else if (kind == u"Multiple"_s)
        instruction = texts.formInstructionMultiple();
    else if (kind == u"Date"_s)
        instruction = texts.formInstructionDate();
    return instruction.toUpper();
}

/// `text` cut to `limit` characters, never inside a surrogate pair.
QString cutFormText(const QString& text, qint64 limit)
{
    // No limit, or nothing to cut: size() counts UTF-16 units, which are at least as many as the
    // characters, so a text within the limit by units is within it by characters too.
    if (limit <= 0 || text.size() <= limit)
        return text;
    qsizetype end = 0;
    qint64 characters = 0;
    while (end < text.size() && characters < limit) {
        // A surrogate pair is two units but one character. With limit 2, a letter, an emoji and a
        // letter make four units: `end` goes 0, 1, 3, and the result is the first letter with the
        // whole emoji. The bound check lets a lone high surrogate at the end count as one unit, so
        // `end` stays within the text.
        end += text.at(end).isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
        ++characters;
    }
    return text.left(end);
}

/// The page's may-pop hook: the page stays and shows its exit dialog; a page that is gone lets go.
QCoro::Task<bool> customFormMayPop(QPointer<CustomFormModel> model)
{
    // The QPointer turns null when the model is destroyed, so a hook that outlives its page allows
    // the pop instead of reaching a dead object.
    if (!model)
        co_return true;
    emit model->exitRequested();
    co_return false;
}

/// Takes the page's entry off the stack without asking its hook again.
QCoro::Task<void> popCustomForm(std::shared_ptr<router::AppRouter> router, std::optional<std::uint64_t> entryId)
{
    // Without an entry id opened() has not installed the hook, and there is no known entry to take
    // off.
    if (!entryId)
        co_return;
    // The hook must go first: customFormMayPop() would refuse the pop below and ask for the exit
    // dialog again.
    router->setMayPop(*entryId, {});
    // pop() acts on the top entry, so it runs only while the form is on top; under another page
    // the form stays, now without its hook.
    if (router->top() && router->top()->id == *entryId)
        co_await router->pop();
}

// With the form on top, popping it before the push means that going back from the confirmation
// does not land on the sent form. Router, entry id and button are the coroutine's own copies,
// because the pop can destroy the model that started it.
QCoro::Task<void> showCustomFormConfirmation(std::shared_ptr<router::AppRouter> router, std::optional<std::uint64_t> entryId,
                                             rest::QLCustomButton button)
{
    co_await popCustomForm(router, entryId);
    QVariantMap extra;
    extra.insert(u"button"_s, QVariant::fromValue(button));
    co_await router->push(u"/safety/customFormConfirm"_s, extra);
}

} // namespace

CustomFormModel::CustomFormModel(QObject* parent) : CustomFormModel(qmlProviderContainer(), parent) {}

CustomFormModel::CustomFormModel(ProviderContainer* container, QObject* parent)
    : QAbstractListModel(parent), m_container(container)
{
    listen();
}

CustomFormModel::~CustomFormModel()
{
    *m_alive = false;
}

void CustomFormModel::listen()
{
    // Without a container the model still lists its rows, but has no answers to show, change or
    // submit.
    if (!m_container)
        return;
    // Changes this model makes itself come back through answersChanged() too, which is why the
    // edit methods emit no dataChanged of their own.
    m_subscriptions.push_back(
        m_container->listen(inputCustomFormNotifierProvider, [this](const auto&, const auto&) { answersChanged(); }));
    // Listening keeps the submission alive for as long as the page.
    m_subscriptions.push_back(
        m_container->listen(submitCustomFormNotifierProvider, [this](const auto&, const auto&) { submissionChanged(); }));
}

int CustomFormModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

// The pointer leads into m_items and holds until setButton() replaces the list. An out-of-range
// row, such as the -1 of an invalid index, gives null.
const rest::QLFormItem* CustomFormModel::itemAt(int row) const
{
    if (row < 0 || row >= m_items.size())
        return nullptr;
    return &m_items.at(row);
}

QVariant CustomFormModel::data(const QModelIndex& index, int role) const
{
    const rest::QLFormItem* item = itemAt(index.row());
    if (!item || !index.isValid())
        return {};
    // Null when the notifier holds no answer for the item: the value roles then give empty
    // results, and isFormItemValid() judges the item without one.
    const FormItemSubmit* answer =
        m_container ? m_container->notifier(inputCustomFormNotifierProvider)->findValue(item->id) : nullptr;
    switch (role) {
    case ItemIdRole:
        return QVariant::fromValue(item->id);
    case NameRole:
        return item->name;
    case KindRole:
        return item->type.value_or(QString());
    case SupportedRole:
        return isSupportedFormItem(*item);
    case RequiredRole:
        return item->isRequired;
    case InstructionRole:
        return formInstruction(*item);
    case ValuesRole:
        return answer ? QStringList(answer->values) : QStringList();
    case FirstValueRole:
        return answer && !answer->values.isEmpty() ? answer->values.first() : QString();
    case OptionsRole:
        return shownFormOptions(*item);
    case MaxLengthRole:
        return static_cast<int>(item->maxLength.value_or(0));
    case MaxLinesRole:
        // A `maxLength` of 5 gives 5 lines; a missing, zero or negative limit gives 100.
        return item->maxLength && *item->maxLength > 0 ? static_cast<int>(*item->maxLength) : kFormTextMaxLines;
    case SingleLineRole:
        // The optional itself is compared, so an item without a limit is unequal to 1 and not
        // single-line.
        return item->maxLength == 1;
    case ValidRole:
        return isFormItemValid(*item, answer);
    default:
        return {};
    }
}

QHash<int, QByteArray> CustomFormModel::roleNames() const
{
    return {{ItemIdRole, "itemId"},     {NameRole, "name"},
            {KindRole, "kind"},         {SupportedRole, "supported"},
            {RequiredRole, "required"}, {InstructionRole, "instruction"},
            {ValuesRole, "values"},     {FirstValueRole, "firstValue"},
            {OptionsRole, "options"},   {MaxLengthRole, "maxLength"},
            {MaxLinesRole, "maxLines"}, {SingleLineRole, "singleLine"},
            {ValidRole, "valid"}};
}

// Rebuilds the page for a button: finds the template's items, resets rows and answers, and takes
// up a kept form if there is one. A value that holds no QLCustomButton, or a button whose trigger
// action has no template, leaves an empty list.
void CustomFormModel::setButton(const QVariant& button)
{
    m_buttonValue = button;
    m_button = button.canConvert<rest::QLCustomButton>() ? std::optional(button.value<rest::QLCustomButton>()) : std::nullopt;
    std::optional<QList<rest::QLFormItem>> items;
    if (m_button) {
        const std::optional<rest::QLAction> trigger = getTriggerIncidentAction(*m_button);
        if (trigger && trigger->incidentTemplate)
            items = trigger->incidentTemplate->formItems;
    }
    beginResetModel();
    // Remembers whether a list came at all, since m_items is empty in both cases: opened() asks
    // for the empty-form dialog only when the template has a list with nothing in it.
    m_hasItemList = items.has_value();
    m_items = items.value_or(QList<rest::QLFormItem>());
    m_currentIndex = 0;
    if (m_container) {
        const auto input = m_container->notifier(inputCustomFormNotifierProvider);
        input->initValue(m_items);
        // A form taken off the screen unsent opens where the member was.
        QList<qint64> itemIds;
        for (const rest::QLFormItem& item : m_items)
            itemIds.append(item.id);
        // Only a button with an id can have a kept form. The item ids go along because keepForm()
        // stored them with the answers.
        const std::optional<KeptCustomForm> kept =
            m_button && m_button->id ? m_container->notifier(keptCustomFormsProvider)->kept(*m_button->id, itemIds)
                                     : std::nullopt;
        if (kept) {
            input->restoreValues(kept->answers);
            // The kept index is held within the rows: 7 with three items becomes 2. The inner max
            // keeps the upper bound at 0 for an empty list, as std::clamp needs bounds that are
            // not reversed.
            m_currentIndex = std::clamp(kept->currentIndex, 0, std::max(0, static_cast<int>(m_items.size()) - 1));
        }
    }
    // Later page changes leave this alone, so it keeps telling where the form opened.
    m_startIndex = m_currentIndex;
    endResetModel();
    // The signals follow the end of the reset, so bindings that react to them read the new rows
    // and index.
    emit buttonChanged();
    emit currentChanged();
    // The current item may be a different one even when the index is still 0, so its validity is
    // worked out again.
    updateValidity();
}

QString CustomFormModel::buttonName() const
{
    return m_button ? m_button->name.value_or(QString()) : QString();
}

QString CustomFormModel::exitTitle() const
{
    QString title = Localization::current().customFormExitTile();
    return title.replace(u"%s"_s, buttonName());
}

void CustomFormModel::setCurrentIndex(int index)
{
    // With three items the indexes 0 to 2 are taken; others are ignored without a signal. An empty
    // form stays at 0.
    if (index == m_currentIndex || index < 0 || index >= std::max<qsizetype>(m_items.size(), 1))
        return;
    m_currentIndex = index;
    emit currentChanged();
    updateValidity();
    // The page is part of the kept form, so moving to another one is stored even when no answer
    // changed.
    keepForm();
}

void CustomFormModel::keepForm()
{
    // Nothing is stored once the form is left or sent, or while its views come apart: a late
    // change from a closing page would otherwise overwrite what the member entered or bring back a
    // forgotten form.
    if (m_left || m_closing || !m_container || !m_button || !m_button->id || m_items.isEmpty())
        return;
    KeptCustomForm form;
    for (const rest::QLFormItem& item : m_items)
        form.itemIds.append(item.id);
    form.answers = m_container->notifier(inputCustomFormNotifierProvider)->answers();
    form.currentIndex = m_currentIndex;
    m_container->notifier(keptCustomFormsProvider)->keep(*m_button->id, std::move(form));
}

void CustomFormModel::forgetKeptForm()
{
    // Set before forgetting, and even when there is nothing to forget: keepForm() checks it, so a
    // later answer change cannot store the form again.
    m_left = true;
    if (m_container && m_button && m_button->id)
        m_container->notifier(keptCustomFormsProvider)->forget(*m_button->id);
}

QString CustomFormModel::counter() const
{
    // On the first of three items this is "1/3"; an empty form reads "1/0".
    return QString::number(m_currentIndex + 1) + u'/' + QString::number(m_items.size());
}

bool CustomFormModel::isLast() const
{
    // size() is signed, so an empty list compares 0 >= -1 and counts as being on the last item.
    return m_currentIndex >= m_items.size() - 1;
}

bool CustomFormModel::loading() const
{
    return m_container && m_container->notifier(submitCustomFormNotifierProvider)->isLoading();
}

QString CustomFormModel::datePattern() const
{
    const QString pattern = icu_date::patternForSkeleton(u"yMd"_s, QLocale(Localization::current().localeName()));
    return pattern.isEmpty() ? u"MM/DD/YYYY"_s : pattern;
}

QDate CustomFormModel::firstDate() const
{
    // The container's clock decides the day, here as in lastDate() and today(), so the three
    // agree; the system clock serves only without a container.
    const Clock* clock = m_container ? m_container->read(clockProvider) : &Clock::system();
    return clock->now().date().addDays(-kFormDateRangeDays);
}

QDate CustomFormModel::lastDate() const
{
    const Clock* clock = m_container ? m_container->read(clockProvider) : &Clock::system();
    return clock->now().date().addDays(kFormDateRangeDays);
}

QString CustomFormModel::setText(int row, const QString& text)
{
    const rest::QLFormItem* item = itemAt(row);
    // A row that is not a text item keeps its answer, and the text goes back as it came.
    if (!item || !m_container || !isTextFormItem(*item))
        return text;
    const QString kept = cutFormText(text, item->maxLength.value_or(0));
    m_container->notifier(inputCustomFormNotifierProvider)
        ->valueChanged(FormItemSubmit {item->id, item->name, textFormValues(kept)});
    // The caller gets the stored text back so that the field can show it: with `maxLength` 5,
    // "abcdefg" returns "abcde".
    return kept;
}

void CustomFormModel::choose(int row, const QString& text)
{
    const rest::QLFormItem* item = itemAt(row);
    if (!item || !m_container || item->type != u"Single"_s)
        return;
    // The one-element list replaces the earlier choice, so choosing again does not add a second
    // value.
    m_container->notifier(inputCustomFormNotifierProvider)->valueChanged(FormItemSubmit {item->id, item->name, {text}});
}

void CustomFormModel::toggle(int row, const QString& text, bool checked)
{
    const rest::QLFormItem* item = itemAt(row);
    if (!item || !m_container || item->type != u"Multiple"_s)
        return;
    const auto input = m_container->notifier(inputCustomFormNotifierProvider);
    const FormItemSubmit* answer = input->findValue(item->id);
    // The new list is derived from the present one, so without an answer there is nothing to
    // toggle.
    if (!answer)
        return;
    input->valueChanged(FormItemSubmit {item->id, item->name, toggledFormValues(answer->values, text, checked)});
}

void CustomFormModel::pickDate(int row, QDate day)
{
    const rest::QLFormItem* item = itemAt(row);
    if (!item || !m_container || item->type != u"Date"_s || !day.isValid())
        return;
    // The value is made from the picked day and the clock's present time; initialDate() turns it
    // back into a day.
    const QString value = formDateValue(day, m_container->read(clockProvider)->now());
    m_container->notifier(inputCustomFormNotifierProvider)->valueChanged(FormItemSubmit {item->id, item->name, {value}});
}

void CustomFormModel::clearDate(int row)
{
    const rest::QLFormItem* item = itemAt(row);
    if (!item || !m_container || item->type != u"Date"_s)
        return;
    const auto input = m_container->notifier(inputCustomFormNotifierProvider);
    const FormItemSubmit* answer = input->findValue(item->id);
    // An answer that is already empty is left alone, which spares a needless round through
    // answersChanged().
    if (!answer || answer->values.isEmpty())
        return;
    input->valueChanged(FormItemSubmit {item->id, item->name, {}});
}

QDate CustomFormModel::initialDate(int row) const
{
    const rest::QLFormItem* item = itemAt(row);
    if (item && m_container) {
        const FormItemSubmit* answer = m_container->notifier(inputCustomFormNotifierProvider)->findValue(item->id);
        if (answer && !answer->values.isEmpty())
            return formDateFromValue(answer->values.first());
    }
    return {};
}

QDate CustomFormModel::today() const
{
    const Clock* clock = m_container ? m_container->read(clockProvider) : &Clock::system();
    return clock->now().date();
}

void CustomFormModel::opened()
{
    // Runs once: a second call would install the hook again and could repeat the empty-form
    // dialog.
    if (m_opened || !m_container)
        return;
    m_opened = true;
    QPointer<CustomFormModel> self(this);
    // The lambda holds a QPointer rather than `this`, since the router may call the hook after the
    // model is gone. The entry id is what leave() and the confirmation use to find the page again.
    m_entryId = guardTopPage(*m_container, [self]() { return customFormMayPop(self); });
    if (m_hasItemList && m_items.isEmpty())
        emit emptyFormFound();
}

void CustomFormModel::submitForm()
{
    // While a submission is under way a second tap sends nothing.
    if (!m_container || !m_button || loading())
        return;
    const auto input = m_container->notifier(inputCustomFormNotifierProvider);
    // The task owns the notifier and its copies of button and answers, so it can finish after the
    // page has gone. The outcome is not awaited here; it reaches submissionChanged() through the
    // subscription.
    spawn(submitCustomFormWith(m_container->notifier(submitCustomFormNotifierProvider), *m_button, input->validValues()));
}

void CustomFormModel::leave()
{
    if (!m_container)
        return;
    // Forgotten before the pop, so that changes made while the page comes apart store nothing.
    forgetKeptForm();
    spawn(popCustomForm(m_container->read(router::appRouterProvider), m_entryId));
}

void CustomFormModel::answersChanged()
{
    // The listener does not look at which item changed, so the whole range is refreshed, limited
    // to the roles that depend on answers. An empty list has no first row to name.
    if (!m_items.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(m_items.size()) - 1), {ValuesRole, FirstValueRole, ValidRole});
    updateValidity();
    keepForm();
}

void CustomFormModel::updateValidity()
{
    // Without a current item, as in an empty form, the page stays invalid.
    bool valid = false;
    if (const rest::QLFormItem* item = itemAt(m_currentIndex)) {
        const FormItemSubmit* answer =
            m_container ? m_container->notifier(inputCustomFormNotifierProvider)->findValue(item->id) : nullptr;
        valid = isFormItemValid(*item, answer);
    }
    if (valid == m_currentValid)
        return;
    m_currentValid = valid;
    emit validityChanged();
}

void CustomFormModel::submissionChanged()
{
    // Both the start and the end of a submission alter loading(), so this goes out before the
    // state is looked at.
    emit loadingChanged();
    const SubmitCustomFormState state = m_container->read(submitCustomFormNotifierProvider);
    // No submission yet, or one still running: there is no outcome to act on.
    if (!state || state->isLoading())
        return;
    if (state->hasError()) {
        // A form whose answer was lost may have reached the organisation: a second submit would send it again.
        ui::Toast::instance().show(ExceptionHandler::mayHaveArrived(state->error())
                                       ? Localization::current().requestMayHaveBeenSent()
                                       : Localization::current().submissionFailed());
        // The page, its hook and the kept form stay as they are, so the answers are still there
        // after a failure.
        return;
    }
    if (m_button) {
        // Only a successful submission drops the kept copy, and it does so before the page is
        // replaced.
        forgetKeptForm();
        spawn(showCustomFormConfirmation(m_container->read(router::appRouterProvider), m_entryId, *m_button));
    }
}

// A value that holds no QLCustomButton clears the button, which empties the title and the content.
void CustomFormConfirmState::setButton(const QVariant& button)
{
    m_buttonValue = button;
    m_button = button.canConvert<rest::QLCustomButton>() ? std::optional(button.value<rest::QLCustomButton>()) : std::nullopt;
    emit buttonChanged();
}

QString CustomFormConfirmState::title() const
{
    return m_button ? m_button->name.value_or(QString()) : QString();
}

bool CustomFormConfirmState::hasContent() const
{
    return m_button && getShowContentAction(*m_button).has_value();
}

QString CustomFormConfirmState::contentHtml() const
{
    if (!m_button)
        return {};
    const std::optional<rest::QLAction> content = getShowContentAction(*m_button);
    // An action without text still gives a wrapped page with an empty body; a button without the
    // action gives an empty string.
    return content ? ui::wrapInHtml(content->text.value_or(QString())) : QString();
}

} // namespace ql::safety
