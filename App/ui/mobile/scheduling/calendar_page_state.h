#pragma once

#include "kernel/providers/provider_container.h"
#include "ui/mobile/scheduling/calendar_rules.h"

#include <QAbstractListModel>
#include <QDate>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ql::scheduling {

/// The days of the calendar window for the day list: role "title" (the day as "MMMEd", one section
/// per day) and "dayIndex".
class CalendarDayModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { TitleRole = Qt::UserRole + 1, DayIndexRole };
    using QAbstractListModel::QAbstractListModel;

    void setDays(const QList<QDate>& days);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<QDate> m_days;
    mutable QHash<int, QString> m_titles;
};

/// The calendar page ("/calendar"): the focused and selected days, the grid's paging and markers, the
/// day list's items, and the page's actions. Watches the calendars, their visibility, the staff
/// substitutions, the events by month, the scroll state and the organisation settings; after every change
/// (and when shown) the substitutions' outcome toasts are shown.
class CalendarPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int focusedYear READ focusedYear NOTIFY focusChanged)
    /// 0 for January, as the month grid counts.
    Q_PROPERTY(int focusedMonth READ focusedMonth NOTIFY focusChanged)
    Q_PROPERTY(QDate focusedDay READ focusedDay NOTIFY focusChanged)
    Q_PROPERTY(QDate selectedDay READ selectedDay NOTIFY selectionChanged)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    /// "MMMM yyyy" of the focused day.
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY focusChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool selfServiceReplacement READ selfServiceReplacement NOTIFY changed)
    Q_PROPERTY(QString calendarsLabel READ calendarsLabel NOTIFY changed)
    /// Bumped at every change of what the grid or the list show.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(QAbstractListModel* days READ days CONSTANT)
    Q_PROPERTY(bool isScrolling READ isScrolling WRITE setIsScrolling)
    Q_PROPERTY(bool listAttached READ listAttached WRITE setListAttached)
    /// The calendar window's first and last day (the month picker's range).
    Q_PROPERTY(QDate firstDay READ calendarStart CONSTANT)
    Q_PROPERTY(QDate lastDay READ calendarEnd CONSTANT)

public:
    explicit CalendarPageState(QObject* parent = nullptr);
    /// With a container of its own (tests).
    explicit CalendarPageState(ProviderContainer& container, QObject* parent = nullptr);
    ~CalendarPageState() override;

    int focusedYear() const { return m_focused.year(); }
    int focusedMonth() const { return m_focused.month() - 1; }
    QDate focusedDay() const { return m_focused; }
    QDate selectedDay() const { return m_selected; }
    int selectedIndex() const;
    QString monthTitle() const;
    bool loading() const;
    bool selfServiceReplacement() const;
    QString calendarsLabel() const;
    int revision() const { return m_revision; }
    QAbstractListModel* days() { return &m_days; }
    bool isScrolling() const;
    void setIsScrolling(bool scrolling);
    bool listAttached() const { return m_listAttached; }
    void setListAttached(bool attached);
    QDate calendarStart() const;
    QDate calendarEnd() const;

    /// A day cell of the grid carries a marker (month counted from 1).
    Q_INVOKABLE bool hasMarker(int year, int month, int day) const;
    Q_INVOKABLE bool isSelected(int year, int month, int day) const;
    /// The grid's tap: focused-day change, then selected-day change.
    Q_INVOKABLE void selectDay(int year, int month, int day);
    /// The arrow keys in the grid: the day `days` away from the selected one is picked, as by a tap;
    /// nothing outside the calendar window.
    Q_INVOKABLE void moveSelection(int days);
    /// Turns the grid `steps` pages (months); nothing outside the calendar window.
    Q_INVOKABLE void turnPage(int steps);
    Q_INVOKABLE void dragStarted(double x);
    Q_INVOKABLE void dragMoved(double x);
    /// The month picker's answer (first of a month), or an invalid date when dismissed.
    Q_INVOKABLE void monthChosen(int year, int month);
    /// The member scrolled the list so that day `index` is the first shown.
    Q_INVOKABLE void listScrolledTo(int index);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openManageUnavailability();

    /// The shown pieces of day `index`, each a map: kind ("shift", "contact", "error"), title,
    /// calendarLine, timeText, timerKind (0 none, 1 ending, 2 starting), timerText, editable, piece.
    Q_INVOKABLE QVariantList dayItems(int index) const;
    /// The details sheet of a shown piece: title, firstLine, calendarLine, organization, range.
    Q_INVOKABLE QVariantMap itemDetails(int index, int piece) const;
    Q_INVOKABLE void editItem(int index, int piece);
    Q_INVOKABLE bool timerBeside(double windowWidth) const { return timerBesideTime(windowWidth); }
    /// The sheet or menu took over: the list no longer follows the member.
    Q_INVOKABLE void clearScrolling() { setIsScrolling(false); }

    /// The focused-day and selected-day changes of the page.
    void focusedDayChanged(QDate day, bool updateFromScroll = false);
    void selectedDayChanged(QDate day, bool updateFromScroll = false);

Q_SIGNALS:
    void changed();
    void focusChanged();
    void selectionChanged();
    /// The list is to show day `index` at its top, animated or at once.
    void showDay(int index, bool animate);

private:
    void init();
    template<typename P>
    void watch(const P& provider);
    void onChange();
    void routerLocation();
    void showSelected(bool scroll);
    void scheduleMessages();
    PieceFilter filter() const;
    QList<SchedulingEvent> shownPiecesOf(int index) const;

    ProviderContainer* m_container = nullptr;
    QDate m_focused;
    QDate m_selected;
    int m_revision = 0;
    bool m_listAttached = false;
    bool m_selectedWaiting = false;
    bool m_messagesQueued = false;
    QString m_lastLocation;
    DragPager m_drag;
    CalendarDayModel m_days;
    QSet<QDate> m_markers;
    QMetaObject::Connection m_routerConnection;
    std::vector<Subscription> m_subscriptions;
};

} // namespace ql::scheduling
