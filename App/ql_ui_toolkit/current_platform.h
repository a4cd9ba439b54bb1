#pragma once

#include "ql_ui_toolkit/breakpoints.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// The platform tests screens choose their desktop or phone form by. This build is a desktop one.
class CurrentPlatform : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isDesktop READ desktop CONSTANT)
    Q_PROPERTY(bool isMobile READ mobile CONSTANT)

public:
    using QObject::QObject;

    static constexpr double kTabletMinWidth = Breakpoints::kMedium;
    static constexpr double kTabletMaxWidth = Breakpoints::kExpanded;

    static bool desktop() { return true; }
    static bool mobile() { return false; }
    /// On a desktop: 600 ≤ width < 1280 (a width that is not a number gives false).
    static bool tablet(double width);

    Q_INVOKABLE bool isTablet(double width) const { return tablet(width); }
};

} // namespace ql::ui
