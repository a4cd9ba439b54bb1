#pragma once

#include "kernel/providers/provider.h"
#include "platform/app_links/app_link.h"
#include "ql_local_storage/app_lifecycle_state.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace ql::splash {

/// What the start-up decision uses of the rest of the app.
struct SplashSteps {
    /// Whether the session's current account holds an authorization.
    std::function<bool()> isLoggedIn;
    /// Reconfigures background location, restarting the tracking.
    std::function<QCoro::Task<void>()> restartBackgroundLocation;
    /// The link the program was started with; may fail.
    std::function<QCoro::Task<std::optional<platform::AppLink>>()> initialLink;
    /// The managed organisation code (empty when none).
    std::function<QString()> managedOrgCode;
    std::function<void(QString)> logEvent;
    std::function<QCoro::Task<void>(QString location, QVariant extra)> go;
    std::function<QCoro::Task<void>(QString location, QVariant extra)> push;
    /// The router's current location.
    std::function<QString()> location;
    /// The post-routing step: brings the window forward by the start-up rule.
    std::function<void()> afterInitialUrlSet;
};

/// Foreground: the last reported lifecycle state is "resumed", or none has been reported.
bool isInForeground(std::optional<AppLifecycleState> lastState);

/// Where the app goes from the splash page. In the background: "/home" when signed in (after restarting
/// background location), else nothing. In the foreground: "/home" when signed in; else the managed
/// organisation code, a registration start link (pushed), "/home", or organisation-code entry with the
/// start link's text; then the post-routing step.
QCoro::Task<void> decideStart(SplashSteps steps, bool inForeground);

/// The live steps over the app's providers; `afterInitialUrlSet` is left to the app shell.
SplashSteps liveSplashSteps(Ref ref);

/// The steps the splash page uses; the app shell installs the live ones with its post-routing step.
extern const Provider<SplashSteps> splashStepsProvider;

/// The splash page's decision: made once the page has been built, and again while the page is on top
/// whenever the foreground answer changes (so a start in the background, signed out, goes on once the
/// app comes to the foreground).
class SplashPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    /// With the steps of `splashStepsProvider` of the QML provider container.
    explicit SplashPageState(QObject* parent = nullptr);
    SplashPageState(SplashSteps steps, QObject* parent = nullptr);

    /// Called by the page after its first frame.
    Q_INVOKABLE void built();
    /// How many decisions have started (tests).
    int decisions() const { return m_decisions; }

private:
    void lifecycleChanged();
    void decide(bool inForeground);

    SplashSteps m_steps;
    bool m_built = false;
    bool m_lastForeground = true;
    int m_decisions = 0;
};

} // namespace ql::splash
