#pragma once

#include "ui/mobile/alert/forms/watched_alert.h"

namespace ql::alerts {

/// The confirm-receipt button of one alert. `showConfirmedNote` (true on the detail page, false in the
/// emergency window) turns the button into the confirmed note once confirmed; without it a confirmation
/// fetches the alert again. Every press sends one request, also while one runs. Toasts go through the
/// app-wide toast, so an answer after the control has gone still shows.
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
    bool busy() const { return m_busy; }
    bool confirmed() const { return m_confirmed; }
    /// The confirmed note in place of the button.
    bool showNote() const { return hasAlert() && m_confirmed && m_showConfirmedNote; }
    bool showButton() const;

    Q_INVOKABLE void press();

Q_SIGNALS:
    void viewChanged();

protected:
    void alertUpdated() override;

private:
    bool m_showConfirmedNote = true;
    bool m_busy = false;
    bool m_confirmed = false;
    bool m_sawAlert = false;
};

} // namespace ql::alerts
