#pragma once

#include "ql_ui_toolkit/widget_state.h"

#include <QRgb>

#include <initializer_list>
#include <optional>
#include <vector>

namespace ql::ui {

/// What a rule sets: a colour (absent = the component's own default) and a line width.
struct StyleValue {
    std::optional<QRgb> color;
    double width = 1;
    friend bool operator==(const StyleValue&, const StyleValue&) = default;
};

/// One rule of a state table: it matches when every state of `allOf` is present, at least one of
/// `anyOf` (when given) and none of `noneOf`.
struct StateRule {
    WidgetStates allOf = 0;
    WidgetStates anyOf = 0;
    WidgetStates noneOf = 0;
    StyleValue value;

    bool matches(WidgetStates states) const;
};

/// A value that depends on the component's state: rules tried in order, the first that matches
/// decides; when none matches the component's default applies.
class StateValue {
public:
    StateValue() = default;
    /// The same value in every state.
    static StateValue fixed(QRgb color, double width = 1);

    StateValue& when(WidgetStates allOf, std::optional<QRgb> color, double width = 1);
    StateValue& whenAny(WidgetStates anyOf, std::optional<QRgb> color, double width = 1);
    StateValue& unless(WidgetStates noneOf, std::optional<QRgb> color, double width = 1);
    StateValue& otherwise(std::optional<QRgb> color, double width = 1);

    /// The value of the first matching rule; nothing when no rule matches.
    std::optional<StyleValue> resolve(WidgetStates states) const;
    /// The colour of the first matching rule; nothing for "default" or no match.
    std::optional<QRgb> color(WidgetStates states) const;

    const std::vector<StateRule>& rules() const { return m_rules; }

private:
    std::vector<StateRule> m_rules;
};

} // namespace ql::ui
