#pragma once

// The home tab's smaller parts: the automatic check-in tile and the recent unread messages.

#include "domain/entities/message_detail_entity.h"
#include "kernel/providers/provider_container.h"

#include <QColor>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace ql::home {

/// The automatic check-in tile's badge.
struct AutoCheckInBadge {
    QColor color;
    /// The text's localisation key; empty when the badge shows the priority icon.
    QString textKey;
    QColor textColor;

    bool showsIcon() const { return textKey.isEmpty(); }
    friend bool operator==(const AutoCheckInBadge&, const AutoCheckInBadge&) = default;
};

/// On with a settings error: the priority icon on amber; on: "ON"; off: "OFF" on dark.
AutoCheckInBadge autoCheckInBadge(bool enabled, bool settingsError);

/// The automatic check-in tile's tap, by the switch and the location settings as they are now:
/// on with a settings error opens the location settings; without an error the switch flips and the
/// background location is reconfigured; off with an error switches it on only. Logged under
/// "HomePageAutoCheckIn".
QCoro::Task<void> autoCheckInTap(ProviderContainer* container);

/// A message counts as unread unless its state is marked read (no state: unread).
bool isUnread(const data::MessageDetailEntity& message);
/// The unread messages in the inbox's order.
QList<data::MessageDetailEntityPtr> recentUnread(const QList<data::MessageDetailEntityPtr>& messages);
/// From 600 wide: how many cards stand side by side, ⌊width / 400⌋.
int wideCardCount(double width);
/// Under 600 wide the carousel holds at most this many.
inline constexpr int kCarouselPages = 3;
/// The block is given at most this many cards (a row of ⌊W / 400⌋ fills a window 6,400 wide): an inbox
/// of thousands of unread alerts costs no more than that.
inline constexpr int kMostRecentCards = 16;

/// The page the recent-messages carousel shows; app-wide, starts at 0.
extern const StateProvider<int> currentSliderIndexProvider;

} // namespace ql::home
