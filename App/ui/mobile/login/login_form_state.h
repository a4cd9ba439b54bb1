#pragma once

#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace ql::login {

/// The password sign-in form's state: the field rules, the Login button, the automatic sign-in from
/// managed values and what a submission ends in (home page, the automatic-login dialog, or the
/// exception handler's toast). The page hands it its two text fields; the managed values are put
/// into them from here, so the password never passes through a readable property.
class LoginFormState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString organizationId READ organizationId WRITE setOrganizationId NOTIFY organizationIdChanged)
    Q_PROPERTY(bool usernameOk READ usernameOk NOTIFY validationChanged)
    Q_PROPERTY(bool passwordOk READ passwordOk NOTIFY validationChanged)
    Q_PROPERTY(QString usernameError READ usernameError NOTIFY validationChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY validationChanged)
    Q_PROPERTY(bool loginEnabled READ loginEnabled NOTIFY validationChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    /// Reads the screens' container; `container` is for tests.
    explicit LoginFormState(QObject* parent = nullptr);
    LoginFormState(ProviderContainer& container, QObject* parent = nullptr);
    ~LoginFormState() override;

    QString organizationId() const { return m_organizationId; }
    void setOrganizationId(const QString& id);
    bool usernameOk() const { return m_usernameOk; }
    bool passwordOk() const { return m_passwordOk; }
    QString usernameError() const { return m_usernameError; }
    QString passwordError() const { return m_passwordError; }
    bool loginEnabled() const { return m_usernameOk && m_passwordOk; }
    bool busy() const { return m_busy; }

    /// The form is built: fills both fields with the managed values and, once per form and run,
    /// submits them by itself after this frame.
    Q_INVOKABLE void attachFields(QObject* usernameField, QObject* passwordField);
    /// The rules of each field, run on every change of its text.
    Q_INVOKABLE void validateUsername(const QString& text);
    Q_INVOKABLE void validatePassword(const QString& text);
    /// Login, Enter in the password field, or the automatic sign-in.
    Q_INVOKABLE void submit();

Q_SIGNALS:
    void organizationIdChanged();
    void validationChanged();
    void busyChanged();
    /// The automatic sign-in failed: the page shows the alert dialog.
    void automaticLoginFailed(const QString& title, const QString& message);

private:
    QString fieldText(const QPointer<QObject>& field) const;
    static QCoro::Task<void> signIn(QPointer<LoginFormState> self, ProviderContainer* container, QString username,
                                    QString password, QString organizationId);

    ProviderContainer* m_container = nullptr;
    Subscription m_loginState;
    QPointer<QObject> m_usernameField;
    QPointer<QObject> m_passwordField;
    QString m_organizationId;
    bool m_usernameOk = false;
    bool m_passwordOk = false;
    QString m_usernameError;
    QString m_passwordError;
    bool m_busy = false;
    bool m_automaticAttemptPending = true;
};

} // namespace ql::login
