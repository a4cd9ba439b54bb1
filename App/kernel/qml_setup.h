#pragma once

class QQmlEngine;

namespace ql {

/// Prepares a QML engine for the app's modules (their resources live under qrc:/qt/qml). The program
/// and every QML test call it.
void configureQmlEngine(QQmlEngine& engine);

} // namespace ql
