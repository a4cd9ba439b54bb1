/*
 * Keeps one process-wide, non-owning pointer to the provider container, through which objects made
 * by QML reach their services, and prepares engines with the import path and network access they
 * need. The pointer is not synchronised and does not follow the container's lifetime, so it must
 * be cleared before the container goes.
 */
#include "kernel/qml_setup.h"

#include "kernel/errors.h"
#include "kernel/net/first_connection.h"

#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>

namespace ql {

namespace {
ProviderContainer* g_qmlContainer = nullptr;

// The engine's own network access (images and files from addresses) comes after the first-connection step.
class EngineNetworkAccess final : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override { return net::newNetworkAccessManager(parent); }
};
} // namespace

void setQmlProviderContainer(ProviderContainer* container)
{
    g_qmlContainer = container;
}

ProviderContainer* qmlProviderContainer()
{
    return g_qmlContainer;
}

ProviderContainer& requireQmlProviderContainer()
{
    if (!g_qmlContainer)
        throw StateError("A screen was built before the app's providers");
    return *g_qmlContainer;
}

void configureQmlEngine(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Static because the engine takes no ownership of its factory and may call it for as long as
    // it lives. An engine that already has a factory keeps its own.
    static EngineNetworkAccess networkAccess;
    if (!engine.networkAccessManagerFactory())
        engine.setNetworkAccessManagerFactory(&networkAccess);
}

} // namespace ql
