#pragma once

#include "ql_ui_toolkit/state_value.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <map>

namespace ql::ui {

/// The theme of one component: its state-dependent colours and lines by property name ("background",
/// "border", …) and its fixed values (corner radius, sizes, text style names, …). A property that is
/// not listed keeps the component's own default.
struct ComponentTheme {
    std::map<QString, StateValue> colors;
    QVariantMap values;

    ComponentTheme& color(const QString& property, StateValue value)
    {
        colors[property] = std::move(value);
        return *this;
    }
    ComponentTheme& fixed(const QString& property, QRgb rgb, double width = 1)
    {
        colors[property] = StateValue::fixed(rgb, width);
        return *this;
    }
    ComponentTheme& value(const QString& key, QVariant v)
    {
        values.insert(key, std::move(v));
        return *this;
    }
    /// The rule that decides `property` in `states`; nothing when the default applies.
    std::optional<StyleValue> resolve(const QString& property, WidgetStates states) const
    {
        const auto found = colors.find(property);
        return found == colors.end() ? std::nullopt : found->second.resolve(states);
    }
};

} // namespace ql::ui
