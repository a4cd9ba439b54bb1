#pragma once

#include "kernel/providers/provider.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWindow;

namespace ql::platform {

/// The main window as the window controller sees it: show, hide, focus and close interception.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    /// Completes when the window can be configured.
    virtual QCoro::Task<void> waitUntilReady() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual bool isVisible() const = 0;
    /// From now on the close button calls `onClose` instead of closing the window.
    virtual void setPreventClose(std::function<void()> onClose) = 0;
};

/// The window manager of a `QWindow` (the app's main window). A window that is gone makes every call do
/// nothing.
class QWindowManager final : public QObject, public WindowManager {
public:
    explicit QWindowManager(QWindow* window = nullptr);
    /// The window to manage (a close interception already asked for applies to it too).
    void setWindow(QWindow* window);
    QCoro::Task<void> waitUntilReady() override;
    void show() override;
    void hide() override;
    void focus() override;
    bool isVisible() const override;
    void setPreventClose(std::function<void()> onClose) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> m_window;
    std::function<void()> m_onClose;
};

/// The app's main window. Fails with `StateError` until the app installs its window with an override.
extern const Provider<std::shared_ptr<WindowManager>> windowManagerProvider;

} // namespace ql::platform
