#pragma once

// The failed-message sheet of the conversation: the content state asks, the conversation screen shows
// a bottom sheet (title, resend, delete and a separate cancel) and answers. Without a screen showing
// it the answer is cancel.

#include "kernel/async/pending_answers.h"
#include "ql_secure_messaging/state/ql_content_state.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <functional>
#include <memory>

namespace ql::sm {

namespace detail {
/// One waiting request of the sheet, answered once.
class QLSheetAnswer : public QObject {
    Q_OBJECT
public:
    void give(QLSheetAction action) { Q_EMIT answered(int(action)); }
Q_SIGNALS:
    void answered(int action);
};
} // namespace detail

/// The QML side of the sheet.
class QLFailedMessageSheetHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// True while a conversation screen can show the sheet.
    Q_PROPERTY(bool attached READ attached WRITE setAttached NOTIFY attachedChanged)

public:
    /// The answers QML gives: 0 cancel, 1 resend, 2 delete (the sheet's order).
    static QLSheetAction actionOf(int answer);

    static QLFailedMessageSheetHost& instance();
    static QLFailedMessageSheetHost* create(QQmlEngine*, QJSEngine*);

    bool attached() const { return m_attached; }
    void setAttached(bool attached);

    /// Asks for the sheet; `done` gets the choice (cancel when nobody shows it or it closes otherwise).
    void request(QString title, QString resend, QString deleteText, QString cancel, std::function<void(QLSheetAction)> done);
    /// QML's answer to request `id`.
    Q_INVOKABLE void answer(int id, int choice);

Q_SIGNALS:
    void attachedChanged();
    void sheetRequested(int id, const QString& title, const QString& resend, const QString& deleteText, const QString& cancel);

private:
    QLFailedMessageSheetHost() = default;
    bool m_attached = false;
    PendingAnswers<QLSheetAction> m_pending {QLSheetAction::cancel};
};

/// The presenter the content state uses: the sheet of `QLFailedMessageSheetHost`.
std::shared_ptr<QLFailedMessagePresenter> makeFailedMessageSheetPresenter();

} // namespace ql::sm
