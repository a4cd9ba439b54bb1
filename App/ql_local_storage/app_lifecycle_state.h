#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace ql {

/// The application's lifecycle state, as the app's lifecycle observer reports it.
enum class AppLifecycleState { detached, resumed, inactive, hidden, paused };

/// "AppLifecycleState.resumed" and so on.
QString lifecycleStateText(AppLifecycleState state);

/// Qt's application states, mapped one to one: active → resumed, inactive → inactive, hidden → hidden,
/// suspended → paused. Only changes that Qt reports count; the state Qt starts in is not a report.
AppLifecycleState lifecycleStateFromQt(int qtApplicationState);

/// The last state reported in this process (none before the first report).
std::optional<AppLifecycleState> lastLifecycleState();
void setLastLifecycleState(std::optional<AppLifecycleState> state);

/// Tells of every change of the last reported state (`setLastLifecycleState` with another value).
class LifecycleStateChanges : public QObject {
    Q_OBJECT
public:
    static LifecycleStateChanges& instance();

signals:
    void changed();
};

} // namespace ql
