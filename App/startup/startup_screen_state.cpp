/*
 * Mirrors the start-up task into properties that QML can bind to. Both subscriptions lead to
 * `update`, which compares a fresh reading with the stored copy and signals only a difference. The
 * timer runs apart from the task and only reveals the actions.
 */
#include "startup/startup_screen_state.h"

#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/qml_setup.h"
#include "startup/app_startup.h"

#include <QCoreApplication>

namespace ql::app {

using namespace std::chrono_literals;

StartupScreenState::StartupScreenState(ProviderContainer& container, Clock& clock, QObject* parent)
    : QObject(parent), m_container(container), m_clock(clock)
{
    m_subscription = m_container.listen(appStartupProvider, [this](const auto&, const auto&) { update(); });
    // An attempt can fail (and name its cause) while the start-up task is still being built, when the task
    // cannot be read: the screen catches up from the event loop.
    m_troubleSubscription = m_container.listen(startupTroubleProvider, [this](const auto&, const auto&) {
        QMetaObject::invokeMethod(this, &StartupScreenState::update, Qt::QueuedConnection);
    });
    // Takes in the present state at once instead of waiting for a first change.
    update();
}

StartupScreenState::~StartupScreenState() = default;

void StartupScreenState::update()
{
    const auto value = m_container.read(appStartupProvider);
    const bool succeeded = value.hasValue();
    const bool failed = value.hasError();
    const QString failure = failed ? QString::fromStdString(describe(value.error())) : QString();
    const QString detail = m_container.read(startupTroubleProvider);
    // Both subscriptions can report the same change; the second reading is then equal and stays
    // silent.
    if (succeeded == m_succeeded && failed == m_failed && failure == m_failureText && detail == m_troubleDetail)
        return;
    // Worked out before the members are overwritten, and signalled after `changed`, so a listener
    // to `startupSucceeded` finds the properties up to date.
    const bool justSucceeded = succeeded && !m_succeeded;
    m_succeeded = succeeded;
    m_failed = failed;
    m_failureText = failure;
    m_troubleDetail = detail;
    emit changed();
    if (justSucceeded)
        emit startupSucceeded();
}

void StartupScreenState::screenShown()
{
    if (m_timerStarted)
        return;
    m_timerStarted = true;
    spawn(this, m_clock.sleep(5s), [this] {
        m_actionsShown = true;
        emit changed();
    });
}

void StartupScreenState::retry()
{
    m_container.invalidate(appStartupProvider);
    // Reads the task again at once, so the screen follows the new attempt without waiting for a
    // notification.
    update();
}

void StartupScreenState::exit()
{
    // Calling an empty `std::function` throws, so the default exit is chosen here.
    if (m_exit)
        m_exit(0);
    else
        QCoreApplication::exit(0);
}

void StartupScreenState::setInstance(StartupScreenState* instance)
{
    QmlSingletonInstance<StartupScreenState>::set(instance);
}

StartupScreenState* StartupScreenState::create(QQmlEngine*, QJSEngine*)
{
    return QmlSingletonInstance<StartupScreenState>::forQml();
}

} // namespace ql::app
