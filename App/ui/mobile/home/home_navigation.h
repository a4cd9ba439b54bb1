#pragma once

#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

class QJSEngine;
class QQmlEngine;

namespace ql::home {

/// The one selection handler of every navigation form, in order: clears the selected inbox message;
/// the SOS entry (3) raises the system SOS and stops; away from exactly "/home" goes there; Comms chosen
/// again while shown toggles the inbox's scroll-to-top; then the tab is the chosen one.
QCoro::Task<void> handleNavigation(Ref ref, int index);

/// What the navigation forms show, for QML (singleton `HomeNavigation`): the selected tab, whether SOS
/// is offered, whether the route and the session allow a side navigation and whether an inbox message
/// is selected; `select` is `handleNavigation`. The app shell builds it over the root container.
class HomeNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY changed)
    Q_PROPERTY(bool sosAllowed READ sosAllowed NOTIFY changed)
    Q_PROPERTY(bool sideNavigationAllowed READ sideNavigationAllowed NOTIFY changed)
    Q_PROPERTY(bool messageSelected READ messageSelected NOTIFY changed)

public:
    explicit HomeNavigation(ProviderContainer& container, QObject* parent = nullptr);
    ~HomeNavigation() override;

    int selectedTab() const { return m_selectedTab; }
    bool sosAllowed() const { return m_sosAllowed; }
    bool sideNavigationAllowed() const { return m_sideNavigationAllowed; }
    bool messageSelected() const { return m_messageSelected; }

    /// 0 none, 1 rail, 2 drawer for the layout's maximum width.
    Q_INVOKABLE int sideNavigationForm(qreal maxWidth) const;
    /// Whether the home page shows its bottom bar at this window width.
    Q_INVOKABLE bool showsBottomBar(qreal windowWidth, bool messageSelected) const;
    /// A destination was chosen.
    Q_INVOKABLE void select(int index);

    ProviderContainer& container() const { return m_container; }

    static void setInstance(HomeNavigation* instance);
    static HomeNavigation* instance();
    static HomeNavigation* create(QQmlEngine*, QJSEngine*);

Q_SIGNALS:
    void changed();

private:
    void update();

    ProviderContainer& m_container;
    int m_selectedTab = 0;
    bool m_sosAllowed = false;
    bool m_sideNavigationAllowed = false;
    bool m_messageSelected = false;
    std::vector<Subscription> m_subscriptions;
};

} // namespace ql::home
