/*
 * Holds one shared maximised flag that C++ sets and QML bindings follow through
 * maximizedChanged().
 */
#include "ql_ui_toolkit/window_state.h"

#include <QJSEngine>

namespace ql::ui {

void WindowMaximizedState::setMaximized(bool maximized)
{
    // A repeated value emits nothing, so bindings run again only on a real change.
    if (maximized == m_maximized)
        return;
    m_maximized = maximized;
    Q_EMIT maximizedChanged();
}

WindowMaximizedState& WindowMaximizedState::instance()
{
    static WindowMaximizedState* state = new WindowMaximizedState();
    return *state;
}

WindowMaximizedState* WindowMaximizedState::create(QQmlEngine*, QJSEngine*)
{
    WindowMaximizedState* state = &instance();
    // Keeps the QML engine from deleting the shared object.
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

} // namespace ql::ui
