#pragma once

#include "kernel/providers/provider.h"

#include <QObject>

namespace ql::app {

/// Opens the waiting imminent threats (`navigation::waitingThreatsProvider`) in their turn: the first that
/// is still to be shown opens in the emergency window as soon as no page the alert opener showed is in
/// front: no emergency window is on top, and the alert the opener showed in the inbox
/// (`navigation::openedInInboxProvider`) is no longer what the member sees (another alert, another tab or
/// a page above home), or none was shown. Nothing opens while a page change is under way. Made with the
/// app's alert opener; lives as long as it.
class WaitingThreatsInTurn : public QObject {
public:
    explicit WaitingThreatsInTurn(Ref ref);
    ~WaitingThreatsInTurn() override;

private:
    /// Looks again once the present change is done (changes come one by one).
    void lookAgain();
    void look();

    Ref m_ref;
    bool m_lookDue = false;
    bool m_opening = false;
};

} // namespace ql::app
