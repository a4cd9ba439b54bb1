#pragma once

#include "kernel/providers/provider.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace ql::app {

/// Brings back in their turn what an opening took off the screen before the member left it, one at a
/// time and never while a page change is under way:
/// - the waiting imminent threats (`navigation::waitingThreatsProvider`), in the emergency window: one not
///   shown yet opens at once, also over the alert the opener showed in the inbox
///   (`navigation::openedInInboxProvider`), which then waits; one whose window was shown waits until no
///   page the alert opener showed is in front (no emergency window on top, and the alert it showed in the
///   inbox is no longer what the member sees, or none was shown);
/// - then the alert a threat's window replaced (`navigation::replacedAlertProvider`), shown in the inbox
///   again;
/// - then the page of a failed SOS (`navigation::sosFailureWaitingProvider`), while its failure is still
///   to be told.
/// Made with the app's alert opener; lives as long as it.
class WaitingThreatsInTurn : public QObject {
public:
    explicit WaitingThreatsInTurn(Ref ref);
    ~WaitingThreatsInTurn() override;

private:
    /// Looks again once the present change is done (changes come one by one).
    void lookAgain();
    void look();
    /// Runs `step` as the one turn under way; then looks again.
    void takeTurn(QCoro::Task<void> step);

    Ref m_ref;
    bool m_lookDue = false;
    bool m_opening = false;
};

/// The alert the opener showed in the inbox is what the member sees: selected (its page or its incident's),
/// on the communications tab of home, with no page above.
bool openedAlertInFront(const Ref& ref, const QString& messageId);

} // namespace ql::app
