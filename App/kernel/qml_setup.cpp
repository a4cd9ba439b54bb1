#include "kernel/qml_setup.h"

#include "kernel/errors.h"

#include <QQmlEngine>

namespace ql {

namespace {
ProviderContainer* g_qmlContainer = nullptr;
}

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
}

} // namespace ql
