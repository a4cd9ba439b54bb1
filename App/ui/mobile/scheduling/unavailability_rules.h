#pragma once

#include "data/models/scheduling/staff_substitution.h"
#include "ui/mobile/scheduling/unavailability.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

namespace ql {
class L10n;
}

namespace ql::scheduling {

using data::scheduling::Contact;
using data::scheduling::StaffSubstitution;

/// `time` in the locale's best pattern for an LDML skeleton ("yMMMd", "Hm", "MMMEd").
QString skeletonText(const QDateTime& time, const QString& skeleton, const QLocale& locale = QLocale());
/// `time` by an LDML pattern ("MMMM yyyy") in the locale's names.
QString patternText(const QDateTime& time, const QString& pattern, const QLocale& locale = QLocale());

// ---- the list page

/// "Repeat: Every 2 Weeks, Day: Wednesday, Until Mar 31, 2025", or "No Repeats" without a rule. The
/// "Until" date is the "to" date as written (no zone conversion); a rule without "FREQ" names no
/// frequency, an unreadable interval counts as 1.
QString repeatInformation(const StaffSubstitution& entry, const L10n& texts);

/// An event time of the entry ("start" or "end", wall-clock in the entry's zone) in local time, as
/// "yMMMd Hm"; empty when absent or unreadable.
QString entryDateTimeText(const StaffSubstitution& entry, bool end);

/// "Replaced by <name>" of the first contact id, or "No Replacement" (an unknown contact: blank names).
QString replacementLine(const StaffSubstitution& entry, const std::function<std::optional<Contact>(qint64)>& findContact,
                        const L10n& texts);

// ---- the editor page

/// Under 480 wide date and time stack (200 each); from 480 they share a line (180 and 120).
struct EditorFieldLayout {
    bool stacked = false;
    int dateWidth = 180;
    int timeWidth = 120;
};
EditorFieldLayout editorFieldLayout(double windowWidth);

/// The locale's numeric year-month-day pattern for the date fields ("MM/DD/YYYY" when it has none).
QString numericDatePattern(const QLocale& locale);

/// The dates the start and end fields couple.
struct EditorDates {
    QDate startDate;
    QDate endDate;
    QDate endRepeat;
    bool isAllDay = false;
    friend bool operator==(const EditorDates&, const EditorDates&) = default;
};
EditorDates withStartDate(EditorDates dates, QDate day);
EditorDates withEndDate(EditorDates dates, QDate day);

/// The choice a repeat picker shows for the state (negative values show choice 0).
int repeatPickerIndex(RepeatsFields field, const Repeats& repeats);
/// The repeats after choosing choice `index` of a picker; `lastDayToast` is set to the day when a
/// monthly day above 28 was chosen.
Repeats chooseRepeat(RepeatsFields field, int index, Repeats repeats, std::optional<int>* lastDayToast = nullptr);
/// The choice texts of a picker for the state's frequency.
QStringList repeatChoices(RepeatsFields field, RepeatsFrequency frequency, const L10n& texts);

/// The save's checks, in order; the first that fails is reported.
enum class SaveCheck { ok, missingFormFields, selectCalendar, endDateError, endRepeatsError };
SaveCheck checkSave(bool formValid, const Unavailability& state);
/// The error toast of a failed check (empty for ok).
QString saveCheckText(SaveCheck check, const L10n& texts);

} // namespace ql::scheduling
