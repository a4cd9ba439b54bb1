#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// The window and page widths at which screens change their form, for C++ (the constants) and QML (the
/// singleton `Breakpoints`) alike.
class Breakpoints : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double medium READ medium CONSTANT)
    Q_PROPERTY(double expanded READ expanded CONSTANT)
    Q_PROPERTY(double inboxTwoPane READ inboxTwoPane CONSTANT)

public:
    using QObject::QObject;

    /// From here: the side navigation (a rail), cards side by side, dialogs instead of full pages.
    static constexpr double kMedium = 600;
    /// From here the side navigation is a drawer.
    static constexpr double kExpanded = 1280;
    /// From here the inbox page shows its list and the selected alert side by side.
    static constexpr double kInboxTwoPane = 650;

    static double medium() { return kMedium; }
    static double expanded() { return kExpanded; }
    static double inboxTwoPane() { return kInboxTwoPane; }
};

} // namespace ql::ui
