#pragma once

#include "data/models/scheduling/scheduling_models.h"
#include "data/models/scheduling/staff_substitution.h"
#include "data/models/scheduling/staff_substitution_write.h"
#include "kernel/providers/provider.h"
#include "ui/mobile/scheduling/repeat_options.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QTime>

#include <memory>
#include <optional>
#include <utility>

namespace ql::scheduling {

using data::scheduling::Calendar;
using data::scheduling::SearchedContact;
using data::scheduling::StaffSubstitution;
using data::scheduling::StaffSubstitutionRequest;

/// The repeat settings of the unavailability editor. Each frequency keeps its own interval.
struct Repeats {
    RepeatsFrequency frequency = RepeatsFrequency::never;
    int dailyEvery = 1;
    int weeklyEvery = 1;
    int monthlyEvery = 1;
    DayOfWeek dayOfWeek = DayOfWeek::monday;
    /// 1 to 31, or -1 for the last day of the month.
    int dayOfMonth = 1;
    /// The last day of the repetition.
    QDate endRepeat;
    friend bool operator==(const Repeats&, const Repeats&) = default;
};

/// The unavailability editor's state.
struct Unavailability {
    bool isAllDay = false;
    /// Hour and minute of the day, wall-clock in the device's zone.
    QTime startTime;
    QTime endTime;
    QDate startDate;
    QDate endDate;
    /// Calendar id → ticked, in the order the calendars were first set.
    QList<std::pair<qint64, bool>> checkedCalendars;
    /// Organisation id (decimal text) → the chosen replacement, in the order first set.
    QList<std::pair<QString, SearchedContact>> replacements;
    Repeats repeats;
    /// The device's IANA zone name; none until read.
    std::optional<QString> timeZone;
    /// An entry loaded for editing was made in another zone than the device's (shown once).
    bool differentTimeZone = false;
    friend bool operator==(const Unavailability&, const Unavailability&) = default;
};

/// The values `UnavailabilityController::update` sets; the others are kept.
struct UnavailabilityChange {
    std::optional<bool> isAllDay = std::nullopt;
    std::optional<QTime> startTime = std::nullopt;
    std::optional<QTime> endTime = std::nullopt;
    std::optional<QDate> startDate = std::nullopt;
    std::optional<QDate> endDate = std::nullopt;
    std::optional<QList<std::pair<qint64, bool>>> checkedCalendars = std::nullopt;
    std::optional<QList<std::pair<QString, SearchedContact>>> replacements = std::nullopt;
    std::optional<Repeats> repeats = std::nullopt;
    std::optional<QString> timeZone = std::nullopt;
    std::optional<bool> differentTimeZone = std::nullopt;
};

/// The values `UnavailabilityController::updateRepeats` sets; the others are kept.
struct RepeatsChange {
    std::optional<RepeatsFrequency> updateFrequency = std::nullopt;
    std::optional<int> updateDailyEvery = std::nullopt;
    std::optional<int> updateWeeklyEvery = std::nullopt;
    std::optional<int> updateMonthlyEvery = std::nullopt;
    std::optional<DayOfWeek> updateDayOfWeek = std::nullopt;
    std::optional<int> updateDayOfMonth = std::nullopt;
    std::optional<QDate> updateEndRepeat = std::nullopt;
};

/// A wall-clock date and time, with no zone (so a time that a zone skips still reads as written).
struct WallClock {
    QDate date;
    QTime time;
};

/// The name of the device's current time zone; tests give their own.
class TimeZoneNameSource {
public:
    virtual ~TimeZoneNameSource() = default;
    /// An IANA zone name ("Europe/Berlin").
    virtual QString localTimeZoneName() const = 0;
};

/// By default the system's zone id.
extern const Provider<std::shared_ptr<TimeZoneNameSource>> timeZoneNameSourceProvider;

/// The model behind the unavailability editor: its state, the requests and repeat rule built from it,
/// and a stored entry read back into it. Times travel as wall-clock texts of the device's zone together
/// with the zone's name.
class UnavailabilityController : public Notifier<Unavailability> {
public:
    static inline const QString kTag = QStringLiteral("Unavailabilityprovider");

    explicit UnavailabilityController(Ref ref);

    /// The defaults at `now`: not all-day, both times now, both dates today, nothing ticked, no
    /// replacement, no repetition (intervals 1, monday, day 1, ending today).
    static Unavailability defaults(const QDateTime& now);

    void setUnavailabilityToDefault();
    /// Reads the device's zone name into `timeZone`.
    void initTimezone();
    void update(const UnavailabilityChange& change);
    void updateRepeats(const RepeatsChange& change);
    /// Sets the interval of that frequency; `never` changes nothing.
    void updateRepeatsEvery(RepeatsFrequency frequency, int every);
    /// Sets (or with none removes) the replacement of an organisation; clears `differentTimeZone`.
    void updateReplacements(const QString& organizationId, const std::optional<SearchedContact>& contact);
    void updateCalendarVisbility(qint64 calendarId, bool ticked);
    bool isCalendarVisible(qint64 calendarId) const;
    QList<qint64> activeCalendarIds() const;
    /// The distinct organisations of the ticked calendars, in calendar-list order.
    QList<qint64> getActiveOrganizations() const;
    /// Puts every chosen replacement into the substitutions' contacts.
    void addNewContacts();

    StaffSubstitutionRequest formatRequest(std::optional<qint64> calendarId, qint64 organizationId,
                                           std::optional<qint64> contactId = std::nullopt) const;
    /// None for no repetition.
    std::optional<QString> formatRrule() const;
    QString formatEventStartTime() const;
    QString formatEventEndTime() const;
    QDate getApplicableEndDate() const;
    /// The local date-time showing `time`'s hour and minute on `date`'s wall clock.
    static QDateTime combineDateAndTime(QDate date, QTime time);

    /// Creates one item per ticked calendar of a partly ticked organisation, then one per wholly ticked
    /// organisation. Throws `StateError` for a ticked calendar that the calendar list lacks.
    QCoro::Task<bool> createStaffSubstitution();
    /// Saves an edit of `group`: calendar entries are updated, organisation-wide ones replaced.
    QCoro::Task<bool> updateStaffSubstitutions(QList<StaffSubstitution> group);
    /// Loads a stored entry into the state.
    void updateUnavailabilityFromStaffSubstitution(const StaffSubstitution& entry);

    /// Both at 00:00 and exactly one calendar day apart.
    static bool checkIsAllDay(const WallClock& start, const WallClock& end);
    bool detectTimeZoneDifference(const std::optional<QString>& timeZone) const;

private:
    QDateTime now() const;
    /// The organisation of a ticked calendar; `StateError` when the list lacks it.
    static qint64 organizationOf(const QList<Calendar>& calendars, qint64 calendarId);
    /// The entry's wall-clock text of the event in the device's zone.
    WallClock readEventTime(const QString& text, const std::optional<QString>& entryZone) const;

    Ref m_ref;
};

/// Disposed when nothing listens to it.
extern const NotifierProvider<UnavailabilityController> unavailabilityControllerProvider;

} // namespace ql::scheduling
