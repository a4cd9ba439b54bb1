#pragma once

#include "data/models/scheduling/staff_substitution.h"
#include "kernel/providers/provider_container.h"

#include <QAbstractListModel>
#include <QDate>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ql::scheduling {

using data::scheduling::StaffSubstitution;

/// What the scheduling pages share: a container, watched providers, and the substitutions' outcome
/// toasts shown after every change and when the page is shown.
class SchedulingPageBase : public QObject {
    Q_OBJECT
    /// Bumped at every change of what the page shows.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit SchedulingPageBase(ProviderContainer* container, QObject* parent = nullptr);
    ~SchedulingPageBase() override;

    int revision() const { return m_revision; }
    ProviderContainer* container() const { return m_container; }

Q_SIGNALS:
    void changed();

protected:
    template<typename P>
    void watch(const P& provider)
    {
        if (m_container)
            m_subscriptions.push_back(m_container->listen(provider, [this](const auto&, const auto&) { touch(); }));
    }
    /// Something shown changed: watchers rebuild, then the outcome toasts show.
    void touch();
    void pushRoute(const QString& location, const QVariant& extra = {});
    void popRoute();

private:
    ProviderContainer* m_container = nullptr;
    int m_revision = 0;
    bool m_messagesQueued = false;
    std::vector<Subscription> m_subscriptions;
};

/// The list page ("/manageUnavailability"): the member's entries with their lines, add, edit, delete and
/// pull to refresh.
class ManageUnavailabilityState : public SchedulingPageBase {
    Q_OBJECT
    QML_ELEMENT
    /// Each a map: calendar, dateRange, replacement, repeat, editable.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)

public:
    explicit ManageUnavailabilityState(QObject* parent = nullptr);
    explicit ManageUnavailabilityState(ProviderContainer& container, QObject* parent = nullptr);

    QVariantList entries() const;

    /// Resets the editor and opens it to add.
    Q_INVOKABLE void addUnavailability();
    /// Starts loading entry `index` into the editor and opens it with the entry's group.
    Q_INVOKABLE void editEntry(int index);
    /// Deletes entry `index` (not waited for: the list follows the answer).
    Q_INVOKABLE void deleteEntry(int index);
    /// Fetches the list anew; `done` is called once it is there.
    Q_INVOKABLE void refresh(const QJSValue& done = {});

private:
    void init();
    QList<StaffSubstitution> list() const;
};

/// The editor page ("/makeUnavailability"): the editor state's fields, the date coupling, the repeat
/// pickers, the calendar and replacement cards and the save with its checks.
class MakeUnavailabilityState : public SchedulingPageBase {
    Q_OBJECT
    QML_ELEMENT
    /// The group being edited (a list of entries), absent when adding.
    Q_PROPERTY(QVariant substitutions READ substitutions WRITE setSubstitutions NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString timeZone READ timeZone NOTIFY changed)
    Q_PROPERTY(bool isAllDay READ isAllDay NOTIFY changed)
    Q_PROPERTY(QDate startDate READ startDate NOTIFY changed)
    Q_PROPERTY(QDate endDate READ endDate NOTIFY changed)
    Q_PROPERTY(QDate endRepeat READ endRepeat NOTIFY changed)
    Q_PROPERTY(int startHour READ startHour NOTIFY changed)
    Q_PROPERTY(int startMinute READ startMinute NOTIFY changed)
    Q_PROPERTY(int endHour READ endHour NOTIFY changed)
    Q_PROPERTY(int endMinute READ endMinute NOTIFY changed)
    /// 0 never, 1 daily, 2 weekly, 3 monthly.
    Q_PROPERTY(int frequency READ frequency NOTIFY changed)
    Q_PROPERTY(bool lastDayOfMonth READ lastDayOfMonth NOTIFY changed)
    /// 1 to 31, or -1 for the last day of the month.
    Q_PROPERTY(int dayOfMonth READ dayOfMonth NOTIFY changed)
    Q_PROPERTY(QString calendarLabel READ calendarLabel NOTIFY changed)
    Q_PROPERTY(QString replacementLabel READ replacementLabel NOTIFY changed)
    Q_PROPERTY(bool replacementEnabled READ replacementEnabled NOTIFY changed)
    Q_PROPERTY(QString datePattern READ datePattern CONSTANT)
    /// The date fields' range: 1 January five years back to 31 December five years ahead.
    Q_PROPERTY(QDate firstDate READ firstDate CONSTANT)
    Q_PROPERTY(QDate lastDate READ lastDate CONSTANT)

public:
    explicit MakeUnavailabilityState(QObject* parent = nullptr);
    explicit MakeUnavailabilityState(ProviderContainer& container, QObject* parent = nullptr);

    QVariant substitutions() const;
    void setSubstitutions(const QVariant& group);
    bool editing() const { return m_group.has_value(); }
    bool saving() const { return m_saving; }
    QString timeZone() const;
    bool isAllDay() const;
    QDate startDate() const;
    QDate endDate() const;
    QDate endRepeat() const;
    int startHour() const;
    int startMinute() const;
    int endHour() const;
    int endMinute() const;
    int frequency() const;
    bool lastDayOfMonth() const;
    int dayOfMonth() const;
    QString calendarLabel() const;
    QString replacementLabel() const;
    bool replacementEnabled() const;
    QString datePattern() const;
    QDate firstDate() const;
    QDate lastDate() const;

    Q_INVOKABLE void setAllDay(bool on);
    Q_INVOKABLE void setStartDate(int year, int month, int day);
    Q_INVOKABLE void setEndDate(int year, int month, int day);
    Q_INVOKABLE void setStartTime(int hour, int minute);
    Q_INVOKABLE void setEndTime(int hour, int minute);
    Q_INVOKABLE void setEndRepeat(int year, int month, int day);
    /// A repeat picker's choices and shown choice; field 0 frequency, 1 every, 2 days.
    Q_INVOKABLE QStringList choices(int field) const;
    Q_INVOKABLE int choiceIndex(int field) const;
    Q_INVOKABLE void choose(int field, int index);
    Q_INVOKABLE void setLastDayOfMonth(bool on);
    /// The field widths: stacked, dateWidth, timeWidth.
    Q_INVOKABLE QVariantMap fieldLayout(double windowWidth) const;
    Q_INVOKABLE void openCalendars();
    Q_INVOKABLE void openReplacement();
    /// Checks and saves; `formValid` says whether the date and time fields read.
    Q_INVOKABLE void save(bool formValid);
    /// Closes the page, keeping the editor state.
    Q_INVOKABLE void leave();

private:
    void init();
    void afterChange();
    QCoro::Task<void> runSave(bool formValid);

    std::optional<QList<StaffSubstitution>> m_group;
    bool m_saving = false;
    bool m_warningQueued = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// "/replacements": the contact search of one organisation and its check marks.
/// The replacement page's contacts as a list model (roles "contactId", "name", "marked"): a next page
/// appends rows and a pick changes only the rows whose mark moved, so the list keeps its place while it
/// grows; any other change (a new search) resets it.
class ReplacementContactsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { ContactIdRole = Qt::UserRole + 1, NameRole, CheckedRole };
    struct Row {
        QString id;
        QString name;
        bool checked = false;
        bool operator==(const Row&) const = default;
    };
    using QAbstractListModel::QAbstractListModel;

    void setRows(const QList<Row>& rows);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};

class ReplacementsState : public SchedulingPageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString organizationId READ organizationId WRITE setOrganizationId NOTIFY changed)
    Q_PROPERTY(QString organizationName READ organizationName NOTIFY changed)
    /// The first value is there.
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)
    Q_PROPERTY(bool searching READ searching NOTIFY changed)
    /// The contacts found, as a list model; the "No Replacement" row is not among them.
    Q_PROPERTY(QAbstractListModel* contactRows READ contactRows CONSTANT)
    Q_PROPERTY(int contactCount READ contactCount NOTIFY contactCountChanged)
    Q_PROPERTY(bool noReplacementChecked READ noReplacementChecked NOTIFY changed)

public:
    explicit ReplacementsState(QObject* parent = nullptr);
    explicit ReplacementsState(ProviderContainer& container, QObject* parent = nullptr);

    QString organizationId() const { return m_organizationId; }
    void setOrganizationId(const QString& id);
    QString organizationName() const;
    bool hasValue() const;
    bool searching() const;
    /// Each a map: id, name, checked.
    QVariantList contacts() const;
    QAbstractListModel* contactRows() { return &m_contactRows; }
    int contactCount() const { return m_contactRows.rowCount(); }
    bool noReplacementChecked() const;

    Q_INVOKABLE void search(const QString& text);
    /// The list reached an edge: the next page when its offset is not 0.
    Q_INVOKABLE void atEdge(double offset);
    /// The list's end is on screen (the page fits, or the member reached it): the next page.
    Q_INVOKABLE void endShown();
    /// Picks contact `index`, or with -1 "No Replacement".
    Q_INVOKABLE void pick(int index);

Q_SIGNALS:
    /// After the rows: QML hears `changed` before the rows are brought up to date.
    void contactCountChanged();

private:
    void init();
    void updateRows();
    QString m_organizationId;
    ReplacementContactsModel m_contactRows;
};

/// "/replacementsOrganization": one row per organisation with its replacement so far.
class ReplacementsOrganizationState : public SchedulingPageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList organizations READ organizations WRITE setOrganizations NOTIFY changed)
    /// Each a map: id, name, replacement.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit ReplacementsOrganizationState(QObject* parent = nullptr);
    explicit ReplacementsOrganizationState(ProviderContainer& container, QObject* parent = nullptr);

    QStringList organizations() const { return m_organizations; }
    void setOrganizations(const QStringList& ids);
    QVariantList rows() const;

    Q_INVOKABLE void open(const QString& organizationId);

private:
    void init();
    QStringList m_organizations;
};

} // namespace ql::scheduling
