#pragma once

#include <QString>

namespace ql {

/// The kinds of controls that get generated keys.
enum class AutoWidgetType {
    button,
    label,
    radio,
    checkbox,
    image,
    item,
    icon,
    text,
    tab,
    menu_item,
    onOff,
    gesture,
    disclosure,
    other
};

/// The kind text of a type ("Button", "TextField", "Switch", …).
QString kindText(AutoWidgetType type);
/// "AutoWidgetType." followed by the value's name.
QString toString(AutoWidgetType type);

/// Identifying keys of controls.
class AutoKeyGenerator {
public:
    /// "Auto_", the kind text, "_", then the label split at every blank, each word trimmed, joined with
    /// "_" (two blanks in a row give two "_" in a row).
    static QString generateKey(AutoWidgetType type, const QString& label);
};

} // namespace ql
