#pragma once

// The states of the Escortline pages: the explanation, the PIN page (choosing and confirming), the
// check-in time page and the running-journey page. The PIN and the duress code never leave C++: the
// pages hold the route's PIN as an opaque handle and ask these objects what an entry means.

#include "kernel/providers/provider_container.h"
#include "ql_rest_api/models/responses/ql_safety_settings.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace ql::safety {

/// The route's button (a `QLCustomButton`) for the journey pages.
class EscortlineButtonPageState : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QVariant button READ button WRITE setButton NOTIFY buttonChanged)

public:
    EscortlineButtonPageState(ProviderContainer* container, QObject* parent);

    QVariant button() const { return m_buttonValue; }
    void setButton(const QVariant& button);

signals:
    void buttonChanged();

protected:
    Ref ref() const;

    ProviderContainer* m_container;
    QVariant m_buttonValue;
    std::optional<rest::QLCustomButton> m_button;
};

/// "/safety/escortline_explanation": continue closes the page and opens the PIN page.
class EscortlineExplanationPageState : public EscortlineButtonPageState {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit EscortlineExplanationPageState(QObject* parent = nullptr);
    EscortlineExplanationPageState(ProviderContainer* container, QObject* parent);

    Q_INVOKABLE void clickContinueBtn();
};

/// "/safety/escortline_set_pin_code": choosing a PIN (no `pin`) or confirming it (`pin`, the opaque
/// handle of the first visit's code).
class EscortlineSetPinCodePageState : public EscortlineButtonPageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant pin READ pin WRITE setPin NOTIFY pinChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY pinChanged)

public:
    explicit EscortlineSetPinCodePageState(QObject* parent = nullptr);
    EscortlineSetPinCodePageState(ProviderContainer* container, QObject* parent);

    QVariant pin() const { return m_pinValue; }
    void setPin(const QVariant& pin);
    bool confirming() const { return m_chosen.has_value(); }

    /// Four characters and: confirming, equal to the chosen code; choosing, not the duress code.
    Q_INVOKABLE bool isValid(const QString& code) const;
    /// The message under the boxes for a four-character entry, else empty.
    Q_INVOKABLE QString validate(const QString& code) const;
    /// Four characters and not valid.
    Q_INVOKABLE bool isError(const QString& code) const { return code.size() == 4 && !isValid(code); }
    /// Equal to the member's duress code.
    Q_INVOKABLE bool checkSameWithDuressCode(const QString& code) const;
    /// Confirming: 100 ms later the check-in time page. Choosing: the duress code is refused with a
    /// toast, else the confirming visit.
    Q_INVOKABLE void clickContinueBtn(const QString& code);
    /// Goes to "/home".
    Q_INVOKABLE void cancel();

signals:
    void pinChanged();
    /// The page drops the keyboard focus before the confirmed PIN moves on.
    void focusDropped();

private:
    QVariant m_pinValue;
    std::optional<QString> m_chosen;
};

/// "/safety/escortline_checkin_time": the interval field's rules and the journey start.
class EscortlineCheckInTimePageState : public EscortlineButtonPageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant pin READ pin WRITE setPin NOTIFY pinChanged)
    /// The button frequency's duration (1 without one) and unit ("MINUTES" without one).
    Q_PROPERTY(int initialInterval READ initialInterval NOTIFY buttonChanged)
    Q_PROPERTY(QString unit READ unit NOTIFY buttonChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    explicit EscortlineCheckInTimePageState(QObject* parent = nullptr);
    EscortlineCheckInTimePageState(ProviderContainer* container, QObject* parent);
    ~EscortlineCheckInTimePageState() override;

    QVariant pin() const { return m_pinValue; }
    void setPin(const QVariant& pin);
    int initialInterval() const;
    QString unit() const;
    bool loading() const;

    /// The field's text after a change: a non-empty text that does not parse as an integer loses its
    /// last character.
    Q_INVOKABLE static QString cleanedInterval(const QString& text);
    /// The text parses as an integer from 1 to 60.
    Q_INVOKABLE static bool isIntervalValid(const QString& text);
    /// 0xFFF2B8B5 for a dark colour scheme, else 0xFFB3261E.
    Q_INVOKABLE static QColor findThemeErrorColor(bool dark);
    /// 0 shows `checkInTimeTip`; otherwise the journey is created and, with an id in the answer, the
    /// three set-up pages close and the running-journey page opens.
    Q_INVOKABLE void clickStartBtn(const QString& intervalText);
    /// Goes to "/home".
    Q_INVOKABLE void clickCancelBtn();

signals:
    void pinChanged();
    void loadingChanged();

private:
    QVariant m_pinValue;
    QString m_pin;
    std::vector<Subscription> m_subscriptions;
};

/// "/safety/escortline_active": the countdown, the PIN entry and its rules, exit mode and the SOS.
class EscortlineActivePageState : public EscortlineButtonPageState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant pin READ pin WRITE setPin NOTIFY journeyChanged)
    Q_PROPERTY(qint64 interval READ interval WRITE setInterval NOTIFY journeyChanged)
    Q_PROPERTY(QVariant escortlineId READ escortlineId WRITE setEscortlineId NOTIFY journeyChanged)
    Q_PROPERTY(bool exitMode READ exitMode NOTIFY exitModeChanged)
    Q_PROPERTY(int remaining READ remaining NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    /// The interval is over 45 s and 45 s or less remain.
    Q_PROPERTY(bool warning READ warning NOTIFY changed)
    /// The tip above the entry for exit mode, the warning or the normal count.
    Q_PROPERTY(QString tip READ tip NOTIFY changed)
    /// The journey end is on its way.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// A check-in of the running journey got no answer and is being sent again.
    Q_PROPERTY(bool checkInUnanswered READ checkInUnanswered NOTIFY changed)

public:
    explicit EscortlineActivePageState(QObject* parent = nullptr);
    EscortlineActivePageState(ProviderContainer* container, QObject* parent);
    ~EscortlineActivePageState() override;

    QVariant pin() const { return m_pinValue; }
    void setPin(const QVariant& pin);
    qint64 interval() const { return m_interval; }
    void setInterval(qint64 interval);
    QVariant escortlineId() const;
    void setEscortlineId(const QVariant& id);

    bool exitMode() const { return m_exitMode; }
    int remaining() const;
    QString timeText() const;
    double progress() const;
    bool warning() const;
    QString tip() const;
    bool loading() const;
    bool checkInUnanswered() const;

    /// After the first frame: the countdown starts when no journey runs; the duress code is read.
    Q_INVOKABLE void opened();
    /// `confirmCodeErrorTip` for a four-character entry that is neither the PIN nor the duress code.
    Q_INVOKABLE QString validate(const QString& code) const;
    Q_INVOKABLE bool isError(const QString& code) const { return !validate(code).isEmpty(); }
    /// A completed entry: gives what it was (`PinEntryOutcome` as an integer).
    Q_INVOKABLE int submit(const QString& code);
    Q_INVOKABLE void clickExit();
    Q_INVOKABLE void clickCancelExit();
    /// The page's SOS button: the journey SOS, not silent.
    Q_INVOKABLE void startSOS();

signals:
    void journeyChanged();
    void exitModeChanged();
    void changed();
    /// The entry is to be emptied and focused again (after a check-in).
    void entryReset();

private:
    QVariant m_pinValue;
    QString m_pin;
    qint64 m_interval = 0;
    std::optional<qint64> m_escortlineId;
    QString m_duressCode;
    bool m_exitMode = false;
    std::vector<Subscription> m_subscriptions;
};

} // namespace ql::safety
