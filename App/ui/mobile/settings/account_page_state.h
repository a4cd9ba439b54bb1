#pragma once

#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ql::settings {

/// The account page (`AccountPage.qml`): the member's name and organisation, whether the profile row
/// shows, the loading flag, and the two actions. It follows the session while it exists, so after one
/// of two accounts is signed out it shows the other.
class AccountPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString fullName READ fullName NOTIFY changed)
    Q_PROPERTY(QString organizationName READ organizationName NOTIFY changed)
    Q_PROPERTY(bool showsProfile READ showsProfile NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)

public:
    explicit AccountPageState(QObject* parent = nullptr);
    /// With a container of its own (tests).
    explicit AccountPageState(ProviderContainer& container, QObject* parent = nullptr);

    QString fullName() const { return m_fullName; }
    QString organizationName() const { return m_organizationName; }
    /// The account has a contact that is not a device registration.
    bool showsProfile() const { return m_showsProfile; }
    bool loading() const { return m_loading; }

    /// Opens the organisation's portal page for the member. The address carries the access token: it
    /// is built here, at the tap, and handed straight to the URL opener, never kept.
    Q_INVOKABLE void openProfile();
    /// Signs the shown account out (`signOutFromAccountPage`); a failure goes on to the uncaught-error
    /// handler.
    Q_INVOKABLE void signOut();

Q_SIGNALS:
    void changed();

private:
    void follow();
    void recompute();

    ProviderContainer* m_container = nullptr;
    QString m_accountId;
    QString m_fullName;
    QString m_organizationName;
    bool m_showsProfile = false;
    bool m_loading = false;
    std::vector<Subscription> m_subscriptions;
};

} // namespace ql::settings
