#pragma once

#include <QJSValue>
#include <QObject>

#include <qcoro/qcorotask.h>

namespace ql::pages {

/// A running action as QML's busy indicators take it: `then(done, failed)` calls `done` when the
/// action ends (`failed` never: the actions here report their own failures).
class PendingAction : public QObject {
    Q_OBJECT
public:
    /// Runs `task`; the object deletes itself once it ended and told its callbacks.
    static PendingAction* start(QCoro::Task<void> task);

    Q_INVOKABLE void then(QJSValue done, QJSValue failed = QJSValue());

private:
    using QObject::QObject;
    void finish();

    bool m_finished = false;
    QJSValue m_done;
};

} // namespace ql::pages
