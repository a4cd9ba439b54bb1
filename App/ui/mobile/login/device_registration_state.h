#pragma once

#include "kernel/providers/provider_container.h"
#include "platform/app_links/app_link.h"
#include "ui/mobile/login/login_provider.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::login {

/// The device-registration page's state: watches the sign-up of its link (which starts it) and, 100 ms
/// after each state it shows, goes home on success, or after an error hands it to the exception
/// handler and returns to where the link found the member (signed in) or to organisation-code entry.
class DeviceRegistrationState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl uri READ uri WRITE setUri NOTIFY uriChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)

public:
    explicit DeviceRegistrationState(QObject* parent = nullptr);
    DeviceRegistrationState(ProviderContainer& container, QObject* parent = nullptr);
    ~DeviceRegistrationState() override;

    QUrl uri() const { return m_uri; }
    /// Starts watching the link's sign-up (once; the route gives the link when the page is built).
    void setUri(const QUrl& uri);
    bool loading() const { return m_state.isLoading(); }

Q_SIGNALS:
    void uriChanged();
    void stateChanged();

private:
    void shown(const AuthorizationState& state);
    static QCoro::Task<void> react(std::shared_ptr<bool> alive, ProviderContainer* container, AuthorizationState state);

    ProviderContainer* m_container = nullptr;
    QUrl m_uri;
    AuthorizationState m_state = AuthorizationState::idle();
    Subscription m_signup;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ql::login
