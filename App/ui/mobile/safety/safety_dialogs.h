#pragma once

// The dialogs of the safety actions, shown through a seam the screens fill.

#include "kernel/async/pending_answers.h"
#include "kernel/providers/provider.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace ql::rest {
class QLInterceptor;
}

namespace ql::safety {

/// Dialogs that a tap outside does not close.
class SafetyDialogs {
public:
    virtual ~SafetyDialogs() = default;
    /// `message` with the buttons cancel and retry; true when the member chose retry.
    virtual QCoro::Task<bool> askRetry(QString message) = 0;
    /// `title` (may be empty) and `message` with one button, ok.
    virtual QCoro::Task<void> inform(QString title, QString message) = 0;
    /// `title` and `message` with the buttons cancel (closes) and ok; true when the member chose ok.
    /// By default asked through `SafetyDialogHost`.
    virtual QCoro::Task<bool> confirm(QString title, QString message);
    /// `title`, `message` and below it `number` as text the member can select and copy, with one
    /// button, ok. By default shown through `SafetyDialogHost`.
    virtual QCoro::Task<void> showNumber(QString title, QString message, QString number);
};

/// The dialogs in use: by default those of `SafetyDialogHost` (none shown, false, while no page hosts
/// them).
extern const Provider<std::shared_ptr<SafetyDialogs>> safetyDialogsProvider;

/// The QML side of the safety dialogs: the routed app shows each requested dialog and answers it.
class SafetyDialogHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// True while a page shows the dialogs; without one a request is answered at once (false).
    Q_PROPERTY(bool attached READ attached WRITE setAttached NOTIFY attachedChanged)

public:
    static SafetyDialogHost& instance();
    static SafetyDialogHost* create(QQmlEngine*, QJSEngine*);

    bool attached() const { return m_attached; }
    void setAttached(bool attached);

    /// Asks QML for a dialog; `done` gets the answer (true for the primary button). `detail`, when not
    /// empty, is shown below the message as selectable text.
    void request(QString title, QString message, QString cancelText, QString okText, std::function<void(bool)> done,
                 QString detail = QString());

    /// QML's answer to dialog `id`.
    Q_INVOKABLE void answer(int id, bool accepted);

    /// Closes every dialog shown or waiting; each request gets the fallback answer (false).
    void dismissAll();

signals:
    void attachedChanged();
    /// The shown dialogs are to close (their requests are answered already).
    void dismissed();
    void dialogRequested(int id, const QString& title, const QString& message, const QString& cancelText, const QString& okText,
                         const QString& detail);

private:
    SafetyDialogHost() = default;
    bool m_attached = false;
    PendingAnswers<bool> m_pending {false};
};

/// Makes the safety dialogs close with a sign-out: whenever the interceptor raises its logged-out flag
/// (the member's sign-out, a session-ending answer, a refused token refresh). The app shell joins them.
QMetaObject::Connection dismissSafetyDialogsOnSignOut(rest::QLInterceptor& interceptor);

} // namespace ql::safety
