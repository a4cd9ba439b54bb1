#pragma once

// The app's root navigator: the stack view that shows the router's pages. Code without a screen of its
// own (the chat engine's texts, its "is the screen still there" checks) takes its context from here.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace ql::router {

/// Points at the root stack view once the window has built it; empty before and after.
class NavigatorKey {
public:
    void attach(QObject* stackView) { m_view = stackView; }
    /// The root stack view, or null when it is not (or no longer) there.
    QObject* view() const { return m_view.data(); }
    /// The page on top of the root stack (the navigator's current context), or null.
    QObject* currentContext() const;
    /// Whether a page is mounted on the root stack.
    bool mounted() const { return currentContext() != nullptr; }

private:
    QPointer<QObject> m_view;
};

/// The root navigator as QML sees it: the app's frame attaches its stack view at creation.
class NavigationService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    /// The one root navigator key of the run.
    static const std::shared_ptr<NavigatorKey>& navigatorKey();

    Q_INVOKABLE void attachNavigator(QObject* stackView) { navigatorKey()->attach(stackView); }

    static NavigationService* create(QQmlEngine*, QJSEngine*);
};

} // namespace ql::router
