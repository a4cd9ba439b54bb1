/*
 * Backs the new-message form from the first fetch to the send. The constructor asks for the
 * service providers, `setProviders` flattens them into the category list, the setters collect the
 * input, and `send` validates it and passes it to the details member without an alert id. The
 * chosen category is an index into `m_categories`, so the two belong together. Without a provider
 * container nothing is fetched and `send` does nothing.
 */
#include "ui/mobile/alert/forms/create_message_form_state.h"

#include "kernel/async/spawn.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/toast.h"
#include "ui/mobile/alert/components/message_details.h"
#include "ui/mobile/alert/service_providers.h"

namespace ql::alerts {

QList<data::CategoryModel> offeredCategories(const QList<data::ServiceProviderModel>& providers)
{
    // Providers whose groups hold 2, 1 and 3 categories give one list of 6; an absent group list
    // or category list counts as empty.
    QList<data::CategoryModel> categories;
    for (const data::ServiceProviderModel& provider : providers) {
        for (const data::CategoryGroupModel& group : provider.categoryGroups.value_or(QList<data::CategoryGroupModel>()))
            categories.append(group.categories.value_or(QList<data::CategoryModel>()));
    }
    return categories;
}

CreateMessageFormState::CreateMessageFormState(QObject* parent) : QObject(parent), m_container(qmlProviderContainer())
{
    if (!m_container) {
        // No fetch will follow to end the loading, so it ends here; `notice` then gives the text
        // for no providers.
        m_loading = false;
        return;
    }
    // The member without an alert id sends new messages; it lives as long as the form.
    m_member = m_container->listen(messageDetailsProvider(QString()), [](const auto&, const auto&) {});
    const auto providers = m_container->read(serviceProvidersProvider);
    spawn(this, providers->getServiceProviders(), [this](QList<data::ServiceProviderModel> found) { setProviders(found); });
}

CreateMessageFormState::~CreateMessageFormState() = default;

void CreateMessageFormState::setProviders(const QList<data::ServiceProviderModel>& providers)
{
    // Kept apart from the categories: the list is empty in both failing cases, and only this flag
    // lets `notice` tell them apart.
    m_anyProvider = !providers.isEmpty();
    m_categories = offeredCategories(providers);
    m_loading = false;
    emit categoriesChanged();
}

QVariantList CreateMessageFormState::categories() const
{
    QVariantList list;
    for (const data::CategoryModel& category : m_categories) {
        // A category without a name is listed by its id.
        list.append(QVariantMap {{QStringLiteral("id"), category.id.value_or(QString())},
                                 {QStringLiteral("name"), category.name.value_or(category.id.value_or(QString()))}});
    }
    return list;
}

QString CreateMessageFormState::notice() const
{
    // Before the providers arrive an empty list says nothing yet, so no notice is given while
    // loading.
    if (m_loading || !m_categories.isEmpty())
        return {};
    const L10n& texts = Localization::current();
    return m_anyProvider ? texts.missingMessageCategories() : texts.messagesNotEnabled();
}

void CreateMessageFormState::setTitle(const QString& title)
{
    // An equal text ends here, so a bound field that writes the same value back causes no further
    // signal.
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

void CreateMessageFormState::setBody(const QString& body)
{
    if (m_body == body)
        return;
    m_body = body;
    emit bodyChanged();
}

void CreateMessageFormState::chooseCategory(int index)
{
    // With 3 categories, -1 and 3 are ignored and the earlier choice stands; once made, a choice
    // can be changed but not taken back.
    if (index < 0 || index >= m_categories.size())
        return;
    m_chosen = index;
    m_categoryMissing = false;
    emit chosenChanged();
}

bool CreateMessageFormState::validate()
{
    const L10n& texts = Localization::current();
    QStringList errors;
    // The missing mark stays until `chooseCategory` accepts an index. The check goes on after this
    // error, so one press can report both.
    if (m_chosen < 0) {
        m_categoryMissing = true;
        emit chosenChanged();
        errors.append(texts.messageCategoryRequired());
    }
    // One of the four is enough: a photo alone passes.
    if (m_title.isEmpty() && m_body.isEmpty() && !m_attachments.hasPosition() && !m_attachments.hasPhoto())
        errors.append(texts.messageRequiresInput());
    m_errors = errors;
    emit errorsChanged();
    return errors.isEmpty();
}

void CreateMessageFormState::setSending(bool sending)
{
    if (m_sending == sending)
        return;
    m_sending = sending;
    emit sendingChanged();
}

void CreateMessageFormState::send()
{
    if (m_sending || !m_container)
        return;
    const std::optional<QString> title = m_title.isEmpty() ? std::nullopt : std::optional<QString>(m_title);
    const std::optional<QString> body = m_body.isEmpty() ? std::nullopt : std::optional<QString>(m_body);
    std::optional<data::LocationModel> position;
    // `LocationModel` is filled with the longitude first, the reverse of `AttachedPosition`; both
    // are plain numbers, so a swap would compile unnoticed.
    if (const auto& attached = m_attachments.position())
        position = data::LocationModel {attached->longitude, attached->latitude};
    const std::optional<QString> photo = m_attachments.photo();
    if (!validate())
        return;
    // The index is in range: `validate` has ruled out -1, and `chooseCategory` took it only below
    // the list's size.
    const data::CategoryModel category = m_categories.at(m_chosen);
    const auto member = m_container->notifier(messageDetailsProvider(QString()));
    // Set before the request starts, so that a second press returns at the top and the answer's
    // callback is what clears it.
    setSending(true);
    spawn(this, member->sendMessage(category, body, photo, position, title), [this](std::optional<QString> answer) {
        setSending(false);
        if (!answer)
            return; // the failure was logged and shown; the input stays
        // The fields are emptied before `sent`, so whoever reacts to that signal finds a cleared
        // form.
        reset();
        emit sent();
        ui::Toast::instance().show(Localization::current().messageCreated());
    });
}

void CreateMessageFormState::reset()
{
    // Goes through the setters, not the fields, so that bound views hear of the change.
    setTitle(QString());
    setBody(QString());
    m_attachments.clear();
}

} // namespace ql::alerts
