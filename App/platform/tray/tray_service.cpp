/*
 * Shows an icon with a menu in the desktop's tray and forwards clicks to a listener. Everything
 * depends on m_icon, made only in a widgets application; without it the icon, menu and message
 * calls do nothing or return false. Menu items are stored first and turned into a QMenu by
 * buildMenu, at once or at the first pop-up.
 */
#include "platform/tray/tray_service.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace ql::platform {

QtTrayService::QtTrayService()
{
    // The cast also gives null for a plain QGuiApplication, which cannot host a QMenu.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    m_icon = std::make_unique<QSystemTrayIcon>();
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (!m_listener)
            return;
        if (reason == QSystemTrayIcon::Trigger)
            m_listener->onTrayIconMouseDown();
        else if (reason == QSystemTrayIcon::Context)
            m_listener->onTrayIconRightMouseDown();
    });
    connect(m_icon.get(), &QSystemTrayIcon::messageClicked, this, [this] {
        if (m_messageClicked)
            m_messageClicked();
    });
}

// Defined here because deleting through unique_ptr needs the full types the header only
// forward-declares. m_icon, declared after m_menu, is destroyed before the menu it points to.
QtTrayService::~QtTrayService() = default;

void QtTrayService::setIcon(const QString& path)
{
    if (!m_icon)
        return;
    m_icon->setIcon(QIcon(path));
    // The constructor leaves the icon hidden, so showMessage returns false until this has run.
    m_icon->show();
}

void QtTrayService::setContextMenu(const QList<TrayMenuItem>& items)
{
    if (!m_icon)
        return;
    m_items = items;
    // The menu (and the widget style it brings) is made when a tray can show it; without one, at the first
    // pop-up (a tray that comes later reports its clicks, which pop it up).
    if (m_menu || QSystemTrayIcon::isSystemTrayAvailable())
        buildMenu();
}

void QtTrayService::buildMenu()
{
    if (!m_menu) {
        m_menu = std::make_unique<QMenu>();
        m_menu->setObjectName(QStringLiteral("trayMenu"));
    }
    // Deletes the actions of the previous build, so pointers to them must not be kept across
    // calls.
    m_menu->clear();
    for (const TrayMenuItem& item : std::as_const(m_items)) {
        if (item.separator) {
            m_menu->addSeparator()->setEnabled(false);
            continue;
        }
        QAction* action = m_menu->addAction(item.label);
        action->setObjectName(item.key);
        // The key is captured by value, as item refers into m_items, which a later setContextMenu
        // replaces.
        connect(action, &QAction::triggered, this, [this, key = item.key] {
            if (m_listener)
                m_listener->onTrayMenuItemClick(key);
        });
    }
    m_icon->setContextMenu(m_menu.get());
}

void QtTrayService::setToolTip(const QString& toolTip)
{
    if (m_icon)
        m_icon->setToolTip(toolTip);
}

void QtTrayService::popUpContextMenu()
{
    if (!m_icon)
        return;
    if (!m_menu)
        buildMenu();
    if (!m_menu->isVisible())
        m_menu->popup(QCursor::pos());
}

bool QtTrayService::showMessage(const QString& title, const QString& body)
{
    if (!m_icon || !m_icon->isVisible() || !QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_icon->showMessage(title, body, m_icon->icon());
    return true;
}

bool QtTrayService::isAvailable() const
{
    // Unlike showMessage, this does not need the icon to be visible yet.
    return m_icon && QSystemTrayIcon::isSystemTrayAvailable();
}

const Provider<std::shared_ptr<TrayService>> trayServiceProvider("trayServiceProvider", [](Ref&) -> std::shared_ptr<TrayService> {
    return std::make_shared<QtTrayService>();
});

} // namespace ql::platform
