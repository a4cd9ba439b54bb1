#include "kernel/qml_setup.h"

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

void configureQmlEngine(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace ql
