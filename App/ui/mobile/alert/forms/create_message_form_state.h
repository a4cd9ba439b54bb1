#pragma once

#include "data/models/service_provider_model.h"
#include "kernel/providers/provider_container.h"
#include "ui/mobile/alert/forms/form_attachments.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ql::alerts {

/// Every category of every group of every provider, in the server's order, duplicates kept.
QList<data::CategoryModel> offeredCategories(const QList<data::ServiceProviderModel>& providers);

/// The new-message form: the offered categories (fetched when the form is made), the chosen category,
/// title, message, photo and position, the validation and the send. A sent message resets the form
/// (category and errors kept) and emits `sent`; a failed one keeps everything entered.
class CreateMessageFormState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY categoriesChanged)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY categoriesChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY categoriesChanged)
    Q_PROPERTY(int chosenIndex READ chosenIndex NOTIFY chosenChanged)
    Q_PROPERTY(bool categoryMissing READ categoryMissing NOTIFY chosenChanged)
    Q_PROPERTY(QStringList errors READ errors NOTIFY errorsChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY bodyChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(ql::alerts::FormAttachments* attachments READ attachments CONSTANT)

public:
    explicit CreateMessageFormState(QObject* parent = nullptr);
    ~CreateMessageFormState() override;

    bool loading() const { return m_loading; }
    /// [{"id", "name"}] of the offered categories.
    QVariantList categories() const;
    /// Loaded and nothing offered: `messagesNotEnabled` without providers, else
    /// `missingMessageCategories`; empty while the form shows.
    QString notice() const;
    int chosenIndex() const { return m_chosen; }
    bool categoryMissing() const { return m_categoryMissing; }
    QStringList errors() const { return m_errors; }
    QString title() const { return m_title; }
    void setTitle(const QString& title);
    QString body() const { return m_body; }
    void setBody(const QString& body);
    bool sending() const { return m_sending; }
    FormAttachments* attachments() { return &m_attachments; }

    Q_INVOKABLE void chooseCategory(int index);
    /// Rebuilds the error list; true when there is no error.
    bool validate();
    /// Validates and sends; presses while a send runs are ignored.
    Q_INVOKABLE void send();

Q_SIGNALS:
    void categoriesChanged();
    void chosenChanged();
    void errorsChanged();
    void titleChanged();
    void bodyChanged();
    void sendingChanged();
    /// The message was sent: the form's dialog or page closes.
    void sent();

private:
    void setProviders(const QList<data::ServiceProviderModel>& providers);
    void setSending(bool sending);
    void reset();

    ProviderContainer* m_container = nullptr;
    bool m_loading = true;
    bool m_anyProvider = false;
    QList<data::CategoryModel> m_categories;
    int m_chosen = -1;
    bool m_categoryMissing = false;
    QStringList m_errors;
    QString m_title;
    QString m_body;
    bool m_sending = false;
    FormAttachments m_attachments;
    Subscription m_member;
};

} // namespace ql::alerts
