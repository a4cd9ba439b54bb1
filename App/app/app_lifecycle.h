#pragma once

#include "ql_local_storage/app_lifecycle_state.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace ql::app {

/// An observer of the application's lifecycle (foreground, background and so on).
class AppLifecycleObserver {
public:
    virtual ~AppLifecycleObserver() = default;
    virtual QCoro::Task<void> didChangeAppLifecycleState(AppLifecycleState state) = 0;
};

/// The application's lifecycle observers: every state change Qt reports reaches each, in the order
/// they were added. Changes go out as fire-and-forget tasks; a failure goes to the unhandled-error
/// handler.
class AppLifecycleObservers : public QObject {
public:
    explicit AppLifecycleObservers(QObject* parent = nullptr);

    void add(std::shared_ptr<AppLifecycleObserver> observer);
    void remove(const std::shared_ptr<AppLifecycleObserver>& observer);
    /// Tells every observer of `state`.
    void report(AppLifecycleState state);

private:
    std::vector<std::shared_ptr<AppLifecycleObserver>> m_observers;
};

} // namespace ql::app
