#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace ql::ui {

/// Whether the main window is maximised; the desktop shell's window controller sets it on the window's
/// maximise and restore events. False at first.
class WindowMaximizedState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool maximized READ maximized NOTIFY maximizedChanged)

public:
    bool maximized() const { return m_maximized; }
    void setMaximized(bool maximized);

    static WindowMaximizedState& instance();
    static WindowMaximizedState* create(QQmlEngine*, QJSEngine*);

Q_SIGNALS:
    void maximizedChanged();

private:
    // Not default-constructible from outside, so QML's singleton comes from create().
    explicit WindowMaximizedState(QObject* parent = nullptr) : QObject(parent) {}

    bool m_maximized = false;
};

} // namespace ql::ui
