#pragma once

// The SOS page's state: the pre-SOS count, whether the SOS is active, the panic request's overlay and
// the page's three operations, over the container screen objects read (`qmlProviderContainer`).

#include "kernel/providers/provider_container.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"
#include "ui/mobile/safety/sos_active.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

#include <optional>

namespace ql::safety {

class SosPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The route's button (a `QLCustomButton`) and journey id (an integer or null).
    Q_PROPERTY(QVariant button READ button WRITE setButton NOTIFY buttonChanged)
    Q_PROPERTY(QVariant escortlineId READ escortlineId WRITE setEscortlineId NOTIFY buttonChanged)
    /// The page shows the SOS as it stands (running, ended or failed) and starts nothing.
    Q_PROPERTY(bool showOnly READ showOnly WRITE setShowOnly NOTIFY buttonChanged)
    /// The SOS this page raises when it opens (a journey's) comes from nothing the member did.
    Q_PROPERTY(bool unattended READ unattended WRITE setUnattended NOTIFY buttonChanged)
    /// The pre-SOS count, at most 10.
    Q_PROPERTY(int count READ count NOTIFY changed)
    /// 10 minus the count, two digits.
    Q_PROPERTY(QString remaining READ remaining NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    /// The SOS runs (or the page belongs to a journey, or only shows the SOS), the pre-SOS count does
    /// not, and the server has accepted the panic (also of an SOS that has ended since).
    Q_PROPERTY(bool activated READ activated NOTIFY changed)
    /// As `activated`, but the server has not answered the panic yet: the SOS is being sent.
    Q_PROPERTY(bool sending READ sending NOTIFY changed)
    /// The panic request is under way.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// Automatic check-in is on.
    Q_PROPERTY(bool autoCheckIn READ autoCheckIn NOTIFY changed)
    /// The SOS state's count (-2 idle).
    Q_PROPERTY(int sosCount READ sosCount NOTIFY changed)
    /// The panic of this page's SOS failed (nobody was alerted, or none can say: `unconfirmed`): the SOS
    /// ends, or has ended.
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    /// The failed panic went out without an answer: the organisation may have been alerted or not.
    Q_PROPERTY(bool unconfirmed READ unconfirmed NOTIFY changed)
    /// The number the organisation's emergency-call button dials, or empty text without one.
    Q_PROPERTY(QString emergencyNumber READ emergencyNumber NOTIFY changed)

public:
    explicit SosPageState(QObject* parent = nullptr);
    /// Over `container` (tests).
    SosPageState(ProviderContainer* container, QObject* parent);
    ~SosPageState() override;

    QVariant button() const { return m_buttonValue; }
    void setButton(const QVariant& button);
    QVariant escortlineId() const;
    void setEscortlineId(const QVariant& id);
    bool showOnly() const { return m_showOnly; }
    void setShowOnly(bool showOnly);
    bool unattended() const { return m_unattended; }
    void setUnattended(bool unattended);

    int count() const;
    QString remaining() const;
    double progress() const;
    bool activated() const;
    bool sending() const;
    bool loading() const;
    bool autoCheckIn() const;
    int sosCount() const;
    bool failed() const;
    bool unconfirmed() const;
    QString emergencyNumber() const;

    /// Once per page, after it was made: nothing while an SOS runs or when the page only shows it; with
    /// a journey the SOS at once (unattended when the page says so), otherwise the pre-SOS count.
    Q_INVOKABLE void opened();
    /// The SOS-now button: stops the pre-SOS count and raises the SOS at once.
    Q_INVOKABLE void createPanic();
    /// The cancel button: cancels the pending SOS and goes to "/home".
    Q_INVOKABLE void cancel();
    /// After a failed panic: raises the SOS again at once (a new panic).
    Q_INVOKABLE void retry();
    /// After a failed panic: the organisation's emergency call (its report, then the number dialled).
    Q_INVOKABLE void callEmergency();

signals:
    void buttonChanged();
    void changed();
    /// Each change of the SOS count, with the count before it.
    void sosCountChanged(int previous, int count);

private:
    void listen();
    void raise(SosOrigin origin);
    /// The SOS runs (or the page belongs to a journey), the pre-SOS count does not and it has not failed.
    bool raised() const;
    /// The organisation's emergency-call button ("PhoneCall" with a "dialPhoneNumber" action), or none.
    std::optional<rest::QLCustomButton> emergencyCallButton() const;

    ProviderContainer* m_container;
    QVariant m_buttonValue;
    std::optional<rest::QLCustomButton> m_button;
    std::optional<qint64> m_escortlineId;
    bool m_showOnly = false;
    bool m_unattended = false;
    bool m_opened = false;
    std::vector<Subscription> m_subscriptions;
};

/// The content pages' helpers for QML.
class SafetyContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SafetyContent(QObject* parent = nullptr) : QObject(parent) {}
    /// A content fragment as a whole page (bare web addresses become links).
    Q_INVOKABLE QString wrapInHtml(const QString& fragment) const;
};

} // namespace ql::safety
