/*
 * Builds a table of state rules and looks up the value for a set of state flags. Each builder call
 * appends one rule to the same list and returns the object for chaining, and resolve walks that
 * list in the order of the calls. Specific rules must therefore come first: a rule added after
 * otherwise is never reached.
 */
#include "ql_ui_toolkit/state_value.h"

namespace ql::ui {

bool StateRule::matches(WidgetStates states) const
{
    // An allOf of 0 passes. With allOf 6, states 2 leaves 2 and fails.
    if ((states & allOf) != allOf)
        return false;
    // Without the zero test, a rule with no anyOf could never match.
    if (anyOf != 0 && (states & anyOf) == 0)
        return false;
    return (states & noneOf) == 0;
}

StateValue StateValue::fixed(QRgb color, double width)
{
    StateValue value;
    value.otherwise(color, width);
    return value;
}

StateValue& StateValue::when(WidgetStates allOf, std::optional<QRgb> color, double width)
{
    m_rules.push_back({allOf, 0, 0, {color, width}});
    return *this;
}

StateValue& StateValue::whenAny(WidgetStates anyOf, std::optional<QRgb> color, double width)
{
    m_rules.push_back({0, anyOf, 0, {color, width}});
    return *this;
}

StateValue& StateValue::unless(WidgetStates noneOf, std::optional<QRgb> color, double width)
{
    m_rules.push_back({0, 0, noneOf, {color, width}});
    return *this;
}

StateValue& StateValue::otherwise(std::optional<QRgb> color, double width)
{
    m_rules.push_back({0, 0, 0, {color, width}});
    return *this;
}

std::optional<StyleValue> StateValue::resolve(WidgetStates states) const
{
    for (const StateRule& rule : m_rules) {
        if (rule.matches(states))
            return rule.value;
    }
    return std::nullopt;
}

std::optional<QRgb> StateValue::color(WidgetStates states) const
{
    const auto value = resolve(states);
    return value ? value->color : std::nullopt;
}

} // namespace ql::ui
