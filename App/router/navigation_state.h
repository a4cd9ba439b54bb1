#pragma once

// What is shown: the home page's tab, the alert selected in the inbox with the way back from an opened
// alert, and the inbox's scroll-to-top request. One owner for the whole app: features and the wiring read
// and write it here, never through another feature.

#include "kernel/json/number.h"
#include "kernel/providers/provider.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace ql::navigation {

/// The selected tab of the home page: 0 Home, 1 Comms, 2 Settings. Starts at 0 and lives for the whole
/// run (sign-outs included).
extern const StateProvider<int> homeTabProvider;

/// The alert selected in the inbox. Compared by identity: every selection is a new value, so selecting
/// the same alert again tells the watchers again.
struct MessageId {
    QString messageId;
    /// The alert's incident, as the server gives it; none when the alert has none.
    std::optional<json::Number> incidentId;
    /// Show the incident page of `incidentId` instead of the alert.
    bool showIncident = false;
    /// The alert was opened as a high-priority alert (its page plays the priority tone).
    std::optional<bool> highPriority;
};

/// The selected alert, or none. App-wide; every change notifies, even to an equal selection.
extern const StateProvider<std::optional<MessageId>> messageIdProvider;

/// Where the member was when the alert opener showed an alert: Back from that alert goes back there.
struct AlertReturn {
    /// The alert the opener showed.
    QString openedId;
    /// The home tab shown before it.
    int tab = 0;
    /// The alert selected before it, if any.
    std::optional<MessageId> selection;
    /// The pages that stood above home then, bottom first: each one's location and extra.
    QList<std::pair<QString, QVariant>> pagesAbove = {};
};

/// The way back from the alert the opener showed last; none once the member went elsewhere.
extern const StateProvider<std::optional<AlertReturn>> alertReturnProvider;

/// App-wide; each change asks the inbox list to scroll back to its top.
extern const StateProvider<bool> scrollToTopProvider;

/// Moves on each time the app's alert opener opens an alert: what stood open over a page for an alert
/// (its reply sheet, an image shown over the window, a menu) closes, since the opening replaces the page.
extern const StateProvider<quint64> alertOpeningsProvider;

/// The alert the app's alert opener showed in the inbox, while the member may still be on it: a waiting
/// threat opens once the member has left it. Cleared when the member is seen elsewhere.
extern const StateProvider<std::optional<QString>> openedInInboxProvider;

/// How many openings and leavings of pages are under way (an alert opening, the emergency window's way
/// home, the pages of the way back pushed again): meanwhile what is shown is between two states, so no
/// waiting threat opens.
extern const StateProvider<int> pageChangesUnderWayProvider;

/// Counts one page change under way for as long as it lives.
class PageChangeUnderWay {
public:
    explicit PageChangeUnderWay(Ref ref);
    ~PageChangeUnderWay();
    PageChangeUnderWay(const PageChangeUnderWay&) = delete;
    PageChangeUnderWay& operator=(const PageChangeUnderWay&) = delete;

private:
    Ref m_ref;
};

/// An imminent threat waiting for its emergency window.
struct WaitingThreat {
    QString messageId;
    /// Milliseconds since the epoch; 0 when not known.
    qint64 createdAt = 0;
    /// Its emergency window was shown (and so marked it read) and replaced before the member left it.
    bool shown = false;
    friend bool operator==(const WaitingThreat&, const WaitingThreat&) = default;
};

/// The imminent threats the member has not yet left an emergency window of, newest first: the others of a
/// poll that brought several or a newer alert that opened by itself, and those whose window another
/// opening replaced. The first opens in its turn as soon as no page the alert opener showed is in front
/// (the member left it, or none was shown). Emptied at sign-out.
extern const StateProvider<QList<WaitingThreat>> waitingThreatsProvider;

/// Puts `threat` in its place by creation time (among equal times after those waiting); an id already
/// waiting is replaced, keeping `shown` when either was shown.
void addWaitingThreat(Ref ref, WaitingThreat threat);
/// Takes `messageId` out of the waiting threats (its window opens, or the member left it).
void removeWaitingThreat(Ref ref, const QString& messageId);
/// Takes the first waiting threat out; none when none waits.
std::optional<WaitingThreat> takeWaitingThreat(Ref ref);

/// The alert the opener showed in the inbox that an imminent threat's window replaced while the member was
/// on it: it is shown again in its turn, once no threat waits. Emptied at sign-out.
extern const StateProvider<std::optional<QString>> replacedAlertProvider;

/// The page of a failed or unconfirmed SOS was taken off the screen by an alert that opened by itself
/// before the member acted on it: it comes back in its turn, after the waiting threats and the replaced
/// alert. Cleared when it shows again and at sign-out.
extern const StateProvider<bool> sosFailureWaitingProvider;

/// Shows one alert in the inbox on the home page already shown: the way back remembered (the tab, the
/// selection and the pages above home the member had), the communications tab, the alert selected.
void selectInInbox(Ref ref, const QString& messageId, std::optional<json::Number> incidentId, std::optional<bool> highPriority,
                   QList<std::pair<QString, QVariant>> pagesAbove = {});

/// Back from the alert the opener showed: when `messageId` is that alert, the tab and the selection the
/// member had before come back and the way taken is returned (its pages above home are the caller's to
/// push again); otherwise nothing changes and none is returned.
std::optional<AlertReturn> returnFromOpenedAlert(Ref ref, const QString& messageId);

} // namespace ql::navigation
