#pragma once

#include "ui/mobile/alert/forms/watched_alert.h"

#include <QHash>
#include <QSet>

namespace ql::alerts {

/// The confirm-receipt button of the alert it is given. `showConfirmedNote` (true on the detail page, false
/// in the emergency window) turns the button into the confirmed note once confirmed; without it a
/// confirmation fetches the alert again. Every press sends one request, also while one runs. Toasts go
/// through the app-wide toast, so an answer after the control has gone still shows. Given another alert,
/// it shows that alert's state: its own confirmation, its requests under way.
class ConfirmButtonState : public WatchedAlert {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showConfirmedNote READ showConfirmedNote WRITE setShowConfirmedNote NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY viewChanged)
    Q_PROPERTY(bool confirmed READ confirmed NOTIFY viewChanged)
    Q_PROPERTY(bool showNote READ showNote NOTIFY viewChanged)
    Q_PROPERTY(bool showButton READ showButton NOTIFY viewChanged)

public:
    explicit ConfirmButtonState(QObject* parent = nullptr);

    bool showConfirmedNote() const { return m_showConfirmedNote; }
    void setShowConfirmedNote(bool show);
    /// A request for the alert shown is under way.
    bool busy() const { return m_busy.value(messageId()) > 0; }
    bool confirmed() const { return m_confirmed; }
    /// The confirmed note in place of the button.
    bool showNote() const { return hasAlert() && m_confirmed && m_showConfirmedNote; }
    bool showButton() const;

    Q_INVOKABLE void press();

Q_SIGNALS:
    void viewChanged();

protected:
    void alertUpdated() override;
    void alertReplaced() override;

private:
    bool m_showConfirmedNote = true;
    /// Requests under way, by alert id.
    QHash<QString, int> m_busy;
    /// The alerts this control confirmed.
    QSet<QString> m_confirmedIds;
    bool m_confirmed = false;
    bool m_sawAlert = false;
};

} // namespace ql::alerts
