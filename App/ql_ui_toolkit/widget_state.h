#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// The interaction states a component theme's colours depend on, as bit flags that QML combines with
/// "|" (QLState.Disabled | QLState.Error).
class QLState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("QLState only holds the state flags")

public:
    enum Flag : unsigned {
        None = 0,
        Hovered = 1u << 0,
        Focused = 1u << 1,
        Pressed = 1u << 2,
        Selected = 1u << 3,
        Disabled = 1u << 4,
        Error = 1u << 5,
    };
    Q_ENUM(Flag)
};

using WidgetStates = unsigned;

} // namespace ql::ui
