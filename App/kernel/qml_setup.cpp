#include "kernel/qml_setup.h"

#include <QQmlEngine>

namespace ql {

void configureQmlEngine(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace ql
