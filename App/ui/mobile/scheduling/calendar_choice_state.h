#pragma once

#include "ui/mobile/scheduling/unavailability_page_states.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace ql::scheduling {

/// The calendar choices as a list model: per organisation a heading row (its name when several are
/// listed, and the all-on / all-off label), then one row per calendar with its tick. A tick or an
/// all-on / all-off changes only the rows whose values moved, so the rows (and the control that has the
/// keyboard) stay; another list of organisations or calendars resets it. Roles: "kind" ("organisation"
/// or "calendar"), "organizationId", "calendarId", "name", "showName", "allLabel", "checked".
class CalendarChoiceModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles {
        KindRole = Qt::UserRole + 1,
        OrganizationIdRole,
        CalendarIdRole,
        NameRole,
        ShowNameRole,
        AllLabelRole,
        CheckedRole
    };
    struct Row {
        bool heading = false;
        qint64 organizationId = 0;
        qint64 calendarId = 0;
        QString name;
        bool showName = false;
        QString allLabel;
        bool checked = false;
        bool operator==(const Row&) const = default;
    };
    using QAbstractListModel::QAbstractListModel;

    void setRows(const QList<Row>& rows);
    const QList<Row>& rows() const { return m_rows; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Row> m_rows;
};

/// The calendar choices: the calendar page's sheet over the visibility map ("visibility"), or the
/// editor's calendar page over its ticked calendars ("editor").
class CalendarChoiceState : public SchedulingPageBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QAbstractListModel* rows READ rows CONSTANT)

public:
    explicit CalendarChoiceState(QObject* parent = nullptr);
    explicit CalendarChoiceState(ProviderContainer& container, QObject* parent = nullptr);

    QString mode() const { return m_editor ? QStringLiteral("editor") : QStringLiteral("visibility"); }
    void setMode(const QString& mode);
    bool loading() const;
    CalendarChoiceModel* rows() { return &m_rows; }

    Q_INVOKABLE void setChecked(qint64 calendarId, bool checked);
    /// Shows (ticks) every calendar of the organisation when none is, else hides (unticks) them all.
    Q_INVOKABLE void toggleAll(qint64 organizationId);
    /// Before the sheet opens: the day list stops following the member.
    Q_INVOKABLE void sheetOpening();

private:
    void init();
    void updateRows();
    bool isChecked(qint64 calendarId) const;

    bool m_editor = false;
    CalendarChoiceModel m_rows;
};

} // namespace ql::scheduling
