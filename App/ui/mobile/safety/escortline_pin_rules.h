#pragma once

// What a completed PIN entry on the running-journey page does. The PIN and the duress code stay in C++:
// the page hands over the entry and gets back what it was.

#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace ql::safety {

/// What a completed entry was.
enum class PinEntryOutcome {
    incomplete, ///< fewer than four characters: nothing happens
    checkIn,    ///< the PIN: checked in, a fresh interval runs
    exit,       ///< the PIN in exit mode: the journey end is on its way
    duress,     ///< the duress code: the silent SOS
    wrong,      ///< a wrong code with attempts left (the toast says how many)
    sos,        ///< the last wrong code: the SOS
};

/// The journey as the running-journey page holds it from its route.
struct JourneyPageValues {
    QString pin;
    qint64 intervalSeconds = 0;
    qint64 escortlineId = 0;
    rest::QLCustomButton button;
};

/// Applies the PIN rules to a completed entry `code`: the PIN checks in (or, in exit mode, ends the
/// journey: on the server's answer it stops locally and its page closes); the duress code
/// raises the silent SOS; other codes use up attempts and the last raises the SOS.
PinEntryOutcome applyJourneyPin(Ref ref, const JourneyPageValues& journey, const QString& duressCode, const QString& code,
                                bool exitMode);

/// The journey end of the exit PIN; true once the server answered and the journey stopped locally.
QCoro::Task<bool> exitJourney(Ref ref, JourneyPageValues journey);

/// The check-in of the journey (no location prompt, 0, 0 without a position) and, without waiting for
/// it, a fresh interval. A check-in that gets no answer is told (`escortlineCheckInNotSent`: a toast
/// once, and `journeyCheckInUnansweredProvider` until it is settled) and sent again (10 s after each
/// give-up, on the app's clock) while the journey runs and no newer check-in was made.
void journeyCheckIn(Ref ref, const JourneyPageValues& journey);

} // namespace ql::safety
