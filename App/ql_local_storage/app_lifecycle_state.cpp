/*
 * Holds the last reported lifecycle state for the process, and converts states to text and from
 * Qt's values. A report goes through setLastLifecycleState, which drops repeats and signals real
 * changes through one shared object.
 */
#include "ql_local_storage/app_lifecycle_state.h"

#include <Qt>

using namespace Qt::StringLiterals;

namespace ql {

namespace {
std::optional<AppLifecycleState> g_lastState;
}

QString lifecycleStateText(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::detached:
        return u"AppLifecycleState.detached"_s;
    case AppLifecycleState::resumed:
        return u"AppLifecycleState.resumed"_s;
    case AppLifecycleState::inactive:
        return u"AppLifecycleState.inactive"_s;
    case AppLifecycleState::hidden:
        return u"AppLifecycleState.hidden"_s;
    case AppLifecycleState::paused:
        return u"AppLifecycleState.paused"_s;
    }
    // Reached only by a value outside the enumeration; leaving out a default lets compilers point
    // out a state without a text.
    return {};
}

AppLifecycleState lifecycleStateFromQt(int qtApplicationState)
{
    switch (qtApplicationState) {
    case Qt::ApplicationActive:
        return AppLifecycleState::resumed;
    case Qt::ApplicationHidden:
        return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return AppLifecycleState::paused;
    // Also takes any value Qt does not define; detached does not come out of this mapping.
    default:
        return AppLifecycleState::inactive;
    }
}

std::optional<AppLifecycleState> lastLifecycleState()
{
    return g_lastState;
}

void setLastLifecycleState(std::optional<AppLifecycleState> state)
{
    if (g_lastState == state)
        return;
    // Stored before the signal, so a directly connected slot that asks for the last state gets the
    // new one.
    g_lastState = state;
    Q_EMIT LifecycleStateChanges::instance().changed();
}

LifecycleStateChanges& LifecycleStateChanges::instance()
{
    static LifecycleStateChanges changes;
    return changes;
}

} // namespace ql
