/*
 * Builds the rows of calendar ticks grouped by organisation and writes the member's ticks back.
 * The state object serves two stores, the page's visibility map and the editor's ticked calendars,
 * and m_editor picks which one is read and written. Provider changes lead to the changed signal,
 * which runs updateRows; that builds a full row list and leaves it to the model to work out what
 * differs. Ticks go to the store and not to the rows, which follow on the next rebuild.
 */
#include "ui/mobile/scheduling/calendar_choice_state.h"

#include "kernel/qml_setup.h"
#include "ql_localization/l10n_generated.h"
#include "ui/mobile/scheduling/calendar_list.h"
#include "ui/mobile/scheduling/scheduling_events.h"
#include "ui/mobile/scheduling/scheduling_support.h"
#include "ui/mobile/scheduling/unavailability.h"

using namespace Qt::StringLiterals;

namespace ql::scheduling {

// ---- the rows

void CalendarChoiceModel::setRows(const QList<Row>& rows)
{
    // Rows count as the same when kind, organisation and calendar id agree position by position;
    // name, label and tick are left out. With equal sizes, m_rows.at(i) stays in range.
    bool sameRows = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameRows && i < rows.size(); ++i) {
        const Row& was = m_rows.at(i);
        const Row& now = rows.at(i);
        sameRows = was.heading == now.heading && was.organizationId == now.organizationId && was.calendarId == now.calendarId;
    }
    if (!sameRows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (m_rows.at(i) == rows.at(i))
            continue;
        m_rows[i] = rows.at(i);
        // No roles are named, which tells views to read them all again for this row.
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

int CalendarChoiceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CalendarChoiceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case KindRole:
        return row.heading ? u"organisation"_s : u"calendar"_s;
    case OrganizationIdRole:
        return row.organizationId;
    case CalendarIdRole:
        return row.calendarId;
    case NameRole:
        return row.name;
    case ShowNameRole:
        return row.showName;
    case AllLabelRole:
        return row.allLabel;
    case CheckedRole:
        return row.checked;
    default:
        return {};
    }
}

QHash<int, QByteArray> CalendarChoiceModel::roleNames() const
{
    return {{KindRole, "kind"},
            {OrganizationIdRole, "organizationId"},
            {CalendarIdRole, "calendarId"},
            {NameRole, "name"},
            {ShowNameRole, "showName"},
            {AllLabelRole, "allLabel"},
            {CheckedRole, "checked"}};
}

// ---- the choices

CalendarChoiceState::CalendarChoiceState(QObject* parent) : SchedulingPageBase(qmlProviderContainer(), parent)
{
    init();
}

CalendarChoiceState::CalendarChoiceState(ProviderContainer& container, QObject* parent) : SchedulingPageBase(&container, parent)
{
    init();
}

void CalendarChoiceState::init()
{
    // Connected before the first touch(), since updateRows is reached only through this signal.
    connect(this, &SchedulingPageBase::changed, this, &CalendarChoiceState::updateRows);
    watch(calendarListProvider);
    watch(calendarVisibilitiesProvider);
    watch(unavailabilityControllerProvider);
    touch();
}

void CalendarChoiceState::setMode(const QString& mode)
{
    // Any text other than "editor" selects the visibility mode.
    const bool editor = mode == u"editor"_s;
    if (editor == m_editor)
        return;
    m_editor = editor;
    touch();
}

bool CalendarChoiceState::loading() const
{
    return container() && container()->read(calendarListProvider).isLoading();
}

bool CalendarChoiceState::isChecked(qint64 calendarId) const
{
    // Needs a container; updateRows and toggleAll check for one before they call this.
    if (m_editor)
        return container()->notifier(unavailabilityControllerProvider)->isCalendarVisible(calendarId);
    return container()->notifier(calendarVisibilitiesProvider)->isCalendarVisible(calendarId);
}

void CalendarChoiceState::updateRows()
{
    QList<CalendarChoiceModel::Row> rows;
    if (!container()) {
        m_rows.setRows(rows);
        return;
    }
    const L10n& texts = schedulingTexts();
    const CalendarsByOrganization grouped = container()->notifier(calendarListProvider)->getGroupedCalendarsByOrgId();
    const bool showNames = grouped.size() > 1;
    for (const auto& [organizationId, calendars] : grouped) {
        // The heading is kept by position, because later appends may move the rows in memory. Its
        // label can be set only after the calendars have been looped over.
        const qsizetype headingAt = rows.size();
        CalendarChoiceModel::Row head;
        head.heading = true;
        head.organizationId = organizationId;
        head.showName = showNames;
        rows.append(head);
        bool anyShown = false;
        for (const Calendar& calendar : calendars) {
            // A calendar without an id cannot be looked up, so it shows as unticked with id 0.
            const bool checked = calendar.id && isChecked(*calendar.id);
            anyShown = anyShown || checked;
            CalendarChoiceModel::Row row;
            row.organizationId = organizationId;
            row.calendarId = calendar.id.value_or(0);
            row.name = calendar.name.value_or(QString());
            row.checked = checked;
            rows.append(row);
        }
        CalendarChoiceModel::Row& heading = rows[headingAt];
        if (showNames) {
            // The editor looks the name up by organisation id, the visibility mode by way of the
            // group's first calendar.
            if (m_editor)
                heading.name = organizationNameOf(*container(), organizationId).value_or(QString());
            else if (!calendars.isEmpty() && calendars.first().id)
                heading.name = container()->notifier(calendarVisibilitiesProvider)->getOrganizationName(*calendars.first().id);
        }
        // The label must match what toggleAll will do. With one of three calendars shown, anyShown
        // is true and the label offers to hide or deselect them all.
        heading.allLabel =
            m_editor ? (anyShown ? texts.deselectAll() : texts.selectAll()) : (anyShown ? texts.hideAll() : texts.showAll());
    }
    m_rows.setRows(rows);
}

void CalendarChoiceState::setChecked(qint64 calendarId, bool checked)
{
    if (!container())
        return;
    if (m_editor)
        container()->notifier(unavailabilityControllerProvider)->updateCalendarVisbility(calendarId, checked);
    else
        container()->notifier(calendarVisibilitiesProvider)->updateCalendarVisibility(calendarId, checked);
}

void CalendarChoiceState::toggleAll(qint64 organizationId)
{
    if (!container())
        return;
    // Kept in a local because the pointer taken next points into it, and it must outlive the loop
    // that changes the store.
    const CalendarsByOrganization grouped = container()->notifier(calendarListProvider)->getGroupedCalendarsByOrgId();
    const QList<Calendar>* calendars = calendarsOf(grouped, organizationId);
    if (!calendars)
        return;
    // Worked out before anything is written, so the first change cannot alter the value for the
    // rest. With one of three shown, the first call turns all off and the next turns all on.
    bool anyShown = false;
    for (const Calendar& calendar : *calendars)
        anyShown = anyShown || (calendar.id && isChecked(*calendar.id));
    // One value for all: on only when none is shown.
    const bool value = !anyShown;
    for (const Calendar& calendar : *calendars) {
        if (calendar.id)
            setChecked(*calendar.id, value);
    }
}

void CalendarChoiceState::sheetOpening()
{
    if (container())
        container()->notifier(scrollingProvider)->setIsScrolling();
}

} // namespace ql::scheduling
