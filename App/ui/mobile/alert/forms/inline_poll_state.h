#pragma once

#include "ui/mobile/alert/forms/watched_alert.h"

#include <QSet>
#include <QVariantList>

#include <chrono>

namespace ql::alerts {

/// The alerts whose poll answer waits out its undo window now: their options stay disabled wherever they
/// show. App-wide.
extern const StateProvider<QSet<QString>> pendingPollAnswersProvider;

/// The inline poll of the alert it is given: the first poll's options and the three-second undo window.
/// Choosing an option disables the options; after 3 s (the run's clock) the answer is sent and the alert
/// is reloaded, unless `undo` came first. The pending answer keeps the alert's detail member alive and
/// goes out even when the control has gone or shows another alert meanwhile; undo reaches the answer of
/// the alert shown, also when the control shows that alert again while its answer waits.
class InlinePollState : public WatchedAlert {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList options READ options NOTIFY alertChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    /// The undo bar's text of the answer of the alert shown while it waits and this control can undo it;
    /// the empty text otherwise.
    Q_PROPERTY(QString undoText READ undoText NOTIFY sendingChanged)

public:
    static constexpr std::chrono::milliseconds kUndoWindow {3000};
    /// A pending answer: its undo and its bar's text.
    struct Ticket;

    explicit InlinePollState(QObject* parent = nullptr);
    ~InlinePollState() override;

    /// [{"id", "text"}] of the first poll's options.
    QVariantList options() const;
    bool sending() const { return m_sending; }
    QString undoText() const;

    /// Starts the undo window for option `index`; answers the undo bar's text ("Sending response (…)"),
    /// or the empty text when nothing started (no such option, or one is already pending).
    Q_INVOKABLE QString choose(int index);
    /// Cancels the pending answer: nothing is sent.
    Q_INVOKABLE void undo();

Q_SIGNALS:
    void sendingChanged();

protected:
    void alertReplaced() override;

private:
    void readPending();

    bool m_sending = false;
    std::shared_ptr<Ticket> m_pending;
    Subscription m_pendingAnswers;
};

} // namespace ql::alerts
