#pragma once

#include "kernel/clock.h"
#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QString>

#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;

namespace ql::app {

/// What the start-up screen shows: the start-up task's state, and whether its actions (delay text, exit
/// and, after a failure, retry) are shown. They show 5 s after the screen is first shown, running or not,
/// and stay shown after a retry. The cause a failed attempt names shows under the delay text.
class StartupScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY changed FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY changed FINAL)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed FINAL)
    Q_PROPERTY(bool actionsShown READ actionsShown NOTIFY changed FINAL)
    Q_PROPERTY(QString troubleDetail READ troubleDetail NOTIFY changed FINAL)
public:
    StartupScreenState(ProviderContainer& container, Clock& clock, QObject* parent = nullptr);
    ~StartupScreenState() override;

    bool succeeded() const { return m_succeeded; }
    bool failed() const { return m_failed; }
    QString failureText() const { return m_failureText; }
    bool actionsShown() const { return m_actionsShown; }
    /// The cause the latest failed attempt named (a missing or locked keyring, a full data folder), shown under the trouble
    /// text; empty when none was named.
    QString troubleDetail() const { return m_troubleDetail; }

    /// The screen was shown: starts the one 5-second timer (later calls do nothing).
    Q_INVOKABLE void screenShown();
    /// Discards the task and starts a new one.
    Q_INVOKABLE void retry();
    /// Ends the program with status 0 through the application's normal exit (pending log lines and
    /// preferences are written on the way out).
    Q_INVOKABLE void exit();
    /// What `exit` calls (tests watch it); the application's exit by default.
    void setExitFunction(std::function<void(int)> exit) { m_exit = std::move(exit); }

    static void setInstance(StartupScreenState* instance);
    static StartupScreenState* create(QQmlEngine*, QJSEngine*);

signals:
    void changed();
    /// The task succeeded (once per run).
    void startupSucceeded();

private:
    void update();

    ProviderContainer& m_container;
    Clock& m_clock;
    Subscription m_subscription;
    Subscription m_troubleSubscription;
    bool m_succeeded = false;
    bool m_failed = false;
    bool m_actionsShown = false;
    bool m_timerStarted = false;
    QString m_failureText;
    QString m_troubleDetail;
    std::function<void(int)> m_exit;
};

} // namespace ql::app
