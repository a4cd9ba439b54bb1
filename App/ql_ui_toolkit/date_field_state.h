#pragma once

#include "ql_ui_toolkit/date_input.h"

#include <QDate>
#include <QObject>
#include <QTime>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// The typed state of a date field (`QLDateField`): the digits the member typed, the text shown and the
/// error flag. A value is reported (`dateEntered`) only when the field loses focus with a complete date,
/// which is first clamped into [firstDate, lastDate]; an incomplete entry sets the error flag instead, and so
/// does an empty one unless `emptyAllowed` (an optional date).
class DateFieldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString pattern READ pattern WRITE setPattern NOTIFY patternChanged)
    Q_PROPERTY(QDate firstDate READ firstDate WRITE setFirstDate NOTIFY rangeChanged)
    Q_PROPERTY(QDate lastDate READ lastDate WRITE setLastDate NOTIFY rangeChanged)
    Q_PROPERTY(QDate initialDate READ initialDate WRITE setInitialDate NOTIFY initialDateChanged)
    /// Where the calendar opens while the field has no initial date (an empty field); today without one.
    Q_PROPERTY(QDate calendarDate READ calendarDate WRITE setCalendarDate NOTIFY rangeChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY patternChanged)
    Q_PROPERTY(QString digits READ digits NOTIFY textChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool error READ error NOTIFY errorChanged)
    /// An empty field is a valid answer (an optional date): leaving it empty is no error.
    Q_PROPERTY(bool emptyAllowed READ emptyAllowed WRITE setEmptyAllowed NOTIFY emptyAllowedChanged)

public:
    static constexpr int kMaxLength = 10;

    explicit DateFieldState(QObject* parent = nullptr);

    QString pattern() const { return m_patternText; }
    void setPattern(const QString& pattern);
    QDate firstDate() const { return m_first; }
    void setFirstDate(QDate date);
    QDate lastDate() const { return m_last; }
    void setLastDate(QDate date);
    QDate initialDate() const { return m_initial; }
    /// Takes the digits from the new date.
    void setInitialDate(QDate date);
    QDate calendarDate() const { return m_calendar; }
    void setCalendarDate(QDate date);

    DatePattern datePattern() const { return m_pattern; }
    QString hint() const { return hintText(m_pattern); }
    QString digits() const { return m_digits; }
    QString text() const { return formatDateDigits(m_digits, m_pattern); }
    bool error() const { return m_error; }
    bool emptyAllowed() const { return m_emptyAllowed; }
    void setEmptyAllowed(bool allowed);

    /// The member changed the field's text to `newText`; `text` says what the field shows now.
    Q_INVOKABLE void edit(const QString& newText);
    /// Gaining focus clears the error flag; losing it completes the date or sets the flag. Losing it
    /// empty reports `dateCleared` (and sets the flag unless `emptyAllowed`).
    Q_INVOKABLE void setFocused(bool focused);
    /// A date chosen in the picker.
    Q_INVOKABLE void pick(QDate date);
    /// Where the picker starts: the initial date (else the calendar date, else today), clamped into the
    /// range.
    Q_INVOKABLE QDate pickerStartDate() const;
    /// True when a surrounding form should show the error label: empty text (unless `emptyAllowed`) or the
    /// error flag.
    Q_INVOKABLE bool invalid() const { return (m_digits.isEmpty() && !m_emptyAllowed) || m_error; }

Q_SIGNALS:
    void patternChanged();
    void emptyAllowedChanged();
    void rangeChanged();
    void initialDateChanged();
    void textChanged();
    void errorChanged();
    /// The change action: a complete date, already clamped.
    void dateEntered(QDate date);
    /// The field was left empty: whatever date it held is gone.
    void dateCleared();

private:
    void setDigits(const QString& digits);
    void setError(bool error);

    QString m_patternText;
    DatePattern m_pattern = DatePattern::dMy;
    QDate m_first;
    QDate m_last;
    QDate m_initial;
    QDate m_calendar;
    QString m_digits;
    bool m_error = false;
    bool m_emptyAllowed = false;
};

/// The typed state of a time field (`QLTimeField`): "HH:MM" from the digits typed; on losing focus a
/// valid hour (0–23) and minute (0–59) are reported (`timeEntered`), anything else sets the error flag.
class TimeFieldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QTime initialTime READ initialTime WRITE setInitialTime NOTIFY initialTimeChanged)
    Q_PROPERTY(QString digits READ digits NOTIFY textChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool error READ error NOTIFY errorChanged)

public:
    static constexpr int kMaxLength = 5;

    explicit TimeFieldState(QObject* parent = nullptr);

    QTime initialTime() const { return m_initial; }
    void setInitialTime(QTime time);
    QString digits() const { return m_digits; }
    QString text() const { return formatTimeDigits(m_digits); }
    bool error() const { return m_error; }

    Q_INVOKABLE void edit(const QString& newText);
    Q_INVOKABLE void setFocused(bool focused);
    Q_INVOKABLE void pick(int hour, int minute);
    Q_INVOKABLE bool invalid() const { return m_digits.isEmpty() || m_error; }

Q_SIGNALS:
    void initialTimeChanged();
    void textChanged();
    void errorChanged();
    /// The change action: a valid time of day.
    void timeEntered(int hour, int minute);

private:
    void setDigits(const QString& digits);
    void setError(bool error);

    QTime m_initial;
    QString m_digits;
    bool m_error = false;
};

} // namespace ql::ui
