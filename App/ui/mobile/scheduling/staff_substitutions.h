#pragma once

#include "data/models/scheduling/staff_substitution.h"
#include "data/models/scheduling/staff_substitution_write.h"
#include "kernel/providers/provider.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace ql::scheduling {

using data::scheduling::Contact;
using data::scheduling::StaffSubstitution;
using data::scheduling::StaffSubstitutionError;
using data::scheduling::StaffSubstitutionRequest;
using data::scheduling::StaffSubstitutionResponse;
using data::scheduling::StaffSubstitutionResponseData;

/// The kind of write: create, update, delete.
enum class RequestResponseType { post, put, delete_ };

/// What the writes since the last toasts touched (calendar and organisation ids per kind, as sets) and the
/// error texts the server gave.
struct StaffSubstitutionRequestResponses {
    StaffSubstitutionRequestResponses();

    std::map<RequestResponseType, std::set<qint64>> calendarResponses;
    std::map<RequestResponseType, std::set<qint64>> organizationResponses;
    QStringList errors;

    void addResponse(RequestResponseType type, const std::set<qint64>& calendarIds, const std::set<qint64>& organizationIds);
    void flushMessages();
};

using WrittenItems = std::optional<QList<std::optional<StaffSubstitutionResponse>>>;
using WriteErrors = std::optional<QList<std::optional<StaffSubstitutionError>>>;
/// A calendar's name by id (none when unknown).
using CalendarNameLookup = std::function<std::optional<QString>(std::optional<qint64>)>;

/// The member's unavailability entries in ascending order of their start (local time; entries whose start
/// is missing or unreadable last), indexed by id, the contacts that replace the member, and the writes'
/// bookkeeping. Copies share all four, so a published copy sees every later change.
class StaffSubstitutions {
public:
    StaffSubstitutions() : StaffSubstitutions({}, std::nullopt) {}
    StaffSubstitutions(QList<StaffSubstitution> entries, std::optional<QList<Contact>> contacts);
    static StaffSubstitutions fromPreviousState(const StaffSubstitutions& previous) { return previous; }

    const QList<StaffSubstitution>& unavailabilityEvents() const { return m_data->events; }
    const QHash<qint64, StaffSubstitution>& unavailabilityEventsMapping() const { return m_data->eventsById; }
    const QHash<qint64, Contact>& substituteContactsMapping() const { return m_data->contactsById; }
    QHash<qint64, Contact>& substituteContactsMapping() { return m_data->contactsById; }
    StaffSubstitutionRequestResponses& responses() { return m_data->responses; }
    const StaffSubstitutionRequestResponses& responses() const { return m_data->responses; }

    void addNewStaffSubstitutions(const QList<std::optional<StaffSubstitutionResponse>>& items,
                                  const CalendarNameLookup& calendarName);
    /// Replaces each entry of the same id in place; an item whose id the list lacks is added.
    void updateExitingStaffSubstitutions(const QList<std::optional<StaffSubstitutionResponse>>& items,
                                         const CalendarNameLookup& calendarName);
    void removeExistingStaffSubstitutions(const QList<qint64>& ids);
    void sortStaffSubstitutions();
    static StaffSubstitution parseStaffSubstitutionResponse(const StaffSubstitutionResponse& item,
                                                            std::optional<QString> calendarName);
    /// The entries with the entry's id and an equal recurrence, in list order.
    QList<StaffSubstitution> getStaffSubstitutionGroupByStaffSubstitution(const StaffSubstitution& entry) const;

private:
    struct Data {
        QList<StaffSubstitution> events;
        QHash<qint64, StaffSubstitution> eventsById;
        QHash<qint64, Contact> contactsById;
        StaffSubstitutionRequestResponses responses;
    };
    void index(const StaffSubstitution& entry);

    std::shared_ptr<Data> m_data = std::make_shared<Data>();
};

/// Loads the member's staff substitutions, performs every write on them, keeps the list in step with the
/// answers and shows the writes' outcome as toasts. Every write resets the events by month.
class StaffSubstitutionsController : public Notifier<AsyncValue<StaffSubstitutions>>,
                                     public std::enable_shared_from_this<StaffSubstitutionsController> {
public:
    static inline const QString kTag = QStringLiteral("Staff Subsitution Provider");

    explicit StaffSubstitutionsController(Ref ref);

    /// Starts the load that gives the value (called once, by the provider).
    void start();
    void applyLoaded(StaffSubstitutions value);

    /// Never fails: a failure is logged and toasted and gives an empty value.
    QCoro::Task<StaffSubstitutions> getStaffSubstitutionsData();
    /// True when the answer has no "errors" member.
    QCoro::Task<bool> createStaffSubstitutions(QList<StaffSubstitutionRequest> requests);
    /// The write behind an edit: DELETE first, then POST and PUT together; every answer that arrived is
    /// applied. True when no answer has an "errors" member and none failed.
    QCoro::Task<bool> updateStaffSubstitutions(QList<StaffSubstitutionRequest> creates,
                                               QMap<QString, StaffSubstitutionRequest> updates, QList<qint64> deleteIds);
    QCoro::Task<void> deleteStaffSubstitutionsByIds(QList<qint64> ids);

    /// Shows the pending outcome toasts (created, updated, deleted for calendars, then organisations; then
    /// one error toast) and clears them. An unknown name is shown as its id in decimal.
    void displayMessages();

    QList<StaffSubstitution> getStaffSubstitutions() const;
    std::optional<StaffSubstitution> findStaffSubstitutionById(qint64 id) const;
    std::optional<Contact> findContactById(qint64 id) const;
    QList<Contact> findContactsForSubstitute(qint64 entryId) const;
    void addContact(const Contact& contact);
    /// Throws `StateError` while there is no value.
    QList<StaffSubstitution> getStaffSubstitutionGroupByStaffSubstitution(const StaffSubstitution& entry) const;

    void addResponseMessages(const WrittenItems& items, RequestResponseType type);
    void addErrorMessages(const WriteErrors& errors);

private:
    /// Publishes a copy of the value and resets the events by month.
    void publishAndReset();
    void failedWrite(const QString& operationText, std::exception_ptr failure);
    CalendarNameLookup calendarNames() const;
    /// A handle on the current value (sharing its data), or none while there is no value.
    std::optional<StaffSubstitutions> held() const
    {
        const StaffSubstitutions* current = state().valueOrNull();
        return current ? std::optional(*current) : std::nullopt;
    }

    Ref m_ref;
};

/// Disposed when nothing listens to it.
extern const NotifierProvider<StaffSubstitutionsController> staffSubstitutionsControllerProvider;

} // namespace ql::scheduling
