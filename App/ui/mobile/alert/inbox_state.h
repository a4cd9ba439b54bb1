#pragma once

// The inbox's selection: the alert the inbox shows and the scroll-to-top request.

#include "data/models/value_number.h"
#include "kernel/providers/provider.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>

namespace ql::alerts {

/// The alert selected in the inbox. Compared by identity: every selection is a new value, so selecting
/// the same alert again tells the watchers again.
struct MessageId {
    QString messageId;
    /// The alert's incident, as the server gives it; none when the alert has none.
    std::optional<data::ValueNumber> incidentId;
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

} // namespace ql::alerts
