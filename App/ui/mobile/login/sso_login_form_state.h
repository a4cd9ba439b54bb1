#pragma once

#include "kernel/providers/provider_container.h"
#include "platform/app_links/app_link.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace ql::login {

/// The single-sign-on form's state: opens the organisation's single-sign-on page in the browser when
/// first shown and at each press, listens to incoming links while it exists and signs in with the
/// credential of a return link.
class SsoLoginFormState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The organisation (`OrganizationModel`) and the organisation-code reply (`QLCompanyCodeDto`).
    Q_PROPERTY(QVariant organizationModel READ organizationModel WRITE setOrganizationModel NOTIFY modelsChanged)
    Q_PROPERTY(QVariant companyCodeInfoModel READ companyCodeInfoModel WRITE setCompanyCodeInfoModel NOTIFY modelsChanged)
    Q_PROPERTY(QString organizationCode READ organizationCode NOTIFY modelsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit SsoLoginFormState(QObject* parent = nullptr);
    SsoLoginFormState(ProviderContainer& container, QObject* parent = nullptr);
    ~SsoLoginFormState() override;

    QVariant organizationModel() const { return m_organizationModel; }
    void setOrganizationModel(const QVariant& model);
    QVariant companyCodeInfoModel() const { return m_companyCodeInfoModel; }
    void setCompanyCodeInfoModel(const QVariant& model);
    QString organizationCode() const;
    bool busy() const { return m_busy; }

    /// The single-sign-on page of the organisation (empty text without an organisation).
    QString ssoAddress() const;

    /// The form is first shown: listen to links, note a managed single sign-on, open the page.
    Q_INVOKABLE void start();
    /// Opens the single-sign-on page in the system browser.
    Q_INVOKABLE void launchSso();
    /// Pushes the password sign-in of the organisation.
    Q_INVOKABLE void goPasswordLogin();

    /// A link with "ssoCredential" starts a sign-in with it (encoded twice on the wire): true; else
    /// false and nothing happens.
    bool handleSsoReturnUrl(const std::optional<platform::AppLink>& link);

Q_SIGNALS:
    void modelsChanged();
    void busyChanged();

private:
    static QCoro::Task<void> signIn(ProviderContainer* container, QString credential);

    ProviderContainer* m_container = nullptr;
    Subscription m_loginState;
    QMetaObject::Connection m_links;
    QVariant m_organizationModel;
    QVariant m_companyCodeInfoModel;
    bool m_busy = false;
    bool m_started = false;
};

} // namespace ql::login
