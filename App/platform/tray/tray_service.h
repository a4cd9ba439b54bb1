#pragma once

#include "kernel/providers/provider.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace ql::platform {

/// One entry of the tray's menu: an item with its key and label, or a separator (disabled, no key).
struct TrayMenuItem {
    QString key;
    QString label;
    bool separator = false;

    friend bool operator==(const TrayMenuItem&, const TrayMenuItem&) = default;
};

/// What the tray reports.
class TrayListener {
public:
    virtual ~TrayListener() = default;
    virtual void onTrayIconMouseDown() {}
    virtual void onTrayIconRightMouseDown() {}
    virtual void onTrayMenuItemClick(const QString& key) { Q_UNUSED(key); }
};

/// The tray icon of the desktop with its context menu.
class TrayService {
public:
    virtual ~TrayService() = default;
    virtual void setListener(TrayListener* listener) = 0;
    /// `path` names an image of the app's resources (":/assets/images/tray_icon.png").
    virtual void setIcon(const QString& path) = 0;
    virtual void setContextMenu(const QList<TrayMenuItem>& items) = 0;
    virtual void setToolTip(const QString& toolTip) = 0;
    /// Opens the context menu at the pointer (nothing when it is open already).
    virtual void popUpContextMenu() = 0;
    /// Shows a balloon message at the tray icon; false when there is no tray icon to show it at.
    virtual bool showMessage(const QString& title, const QString& body) = 0;
    /// Runs `handler` when the member clicks the last balloon (the latest handler counts).
    virtual void setMessageClickedHandler(std::function<void()> handler) = 0;
    /// Whether the desktop has a tray to hold the icon (a window closed or kept hidden can come back).
    virtual bool isAvailable() const = 0;
};

/// The tray of a widgets application: `QSystemTrayIcon` and a `QMenu` whose actions carry the items'
/// keys as object names, made when a tray is there to show it or at its first pop-up. Without a widgets
/// application (tests, tools) it does nothing.
class QtTrayService final : public QObject, public TrayService {
public:
    QtTrayService();
    ~QtTrayService() override;

    void setListener(TrayListener* listener) override { m_listener = listener; }
    void setIcon(const QString& path) override;
    void setContextMenu(const QList<TrayMenuItem>& items) override;
    void setToolTip(const QString& toolTip) override;
    void popUpContextMenu() override;
    bool showMessage(const QString& title, const QString& body) override;
    void setMessageClickedHandler(std::function<void()> handler) override { m_messageClicked = std::move(handler); }
    bool isAvailable() const override;

    /// The menu (null without a widgets application, and until a tray or a pop-up needed it).
    QMenu* menu() const { return m_menu.get(); }
    QSystemTrayIcon* icon() const { return m_icon.get(); }

private:
    void buildMenu();

    QList<TrayMenuItem> m_items;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    TrayListener* m_listener = nullptr;
    std::function<void()> m_messageClicked;
};

/// The app's tray; built on first read.
extern const Provider<std::shared_ptr<TrayService>> trayServiceProvider;

} // namespace ql::platform
