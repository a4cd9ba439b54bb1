/*
 * Turns a theme's packed colours and optional values into the QColor, QFont and number types that
 * QML can use. The constructor fills the colour map once, while the other lookups search the kept
 * theme data by name at each call. An unknown text style yields a fallback here instead of the
 * exception that TextTheme::style throws.
 */
#include "ql_ui_toolkit/theme_data_object.h"

namespace ql::ui {

namespace {
// fromRgba keeps the alpha byte; QColor's constructor from a QRgb would make the colour opaque.
QVariant colorValue(QRgb rgb)
{
    return QVariant::fromValue(QColor::fromRgba(rgb));
}
} // namespace

// The colour map is read from m_data because the parameter has already been moved from, so m_data
// must be declared before m_colors.
QLThemeDataObject::QLThemeDataObject(ThemeData data, QObject* parent)
    : QObject(parent), m_data(std::move(data)), m_colors(m_data.colorScheme.toVariantMap())
{
    // These inserts run after the scheme's roles are in, so a role with the same key would be
    // replaced.
    m_colors.insert(QStringLiteral("primaryColor"), colorValue(m_data.primaryColor));
    m_colors.insert(QStringLiteral("scaffoldBackground"), colorValue(m_data.scaffoldBackground));
    m_colors.insert(QStringLiteral("canvas"), colorValue(m_data.canvasColor));
    m_colors.insert(QStringLiteral("dialogBackground"), colorValue(m_data.dialogBackground));
    m_colors.insert(QStringLiteral("appBarBackground"), colorValue(m_data.appBarBackground));
    m_colors.insert(QStringLiteral("disabled"), colorValue(m_data.disabledColor));
    m_colors.insert(QStringLiteral("divider"), colorValue(m_data.dividerColor));
    m_colors.insert(QStringLiteral("shadowColor"), colorValue(m_data.shadowColor));
    m_colors.insert(QStringLiteral("indicator"), colorValue(m_data.indicatorColor));
    m_colors.insert(QStringLiteral("drawerBackground"), colorValue(m_data.drawerBackground));
    // Throws when the theme has no bodyLarge style, so such a theme cannot be wrapped.
    m_colors.insert(QStringLiteral("text"), colorValue(m_data.textTheme.style(QStringLiteral("bodyLarge")).color));
}

// An unknown style gives the theme's family at Qt's default size and weight.
QFont QLThemeDataObject::font(const QString& style) const
{
    const auto found = m_data.textTheme.styles.find(style);
    if (found == m_data.textTheme.styles.end())
        return QFont(m_data.fontFamily);
    return found->second.font(m_data.fontFamily);
}

QColor QLThemeDataObject::textColor(const QString& style) const
{
    const auto found = m_data.textTheme.styles.find(style);
    return found == m_data.textTheme.styles.end() ? QColor() : QColor::fromRgba(found->second.color);
}

qreal QLThemeDataObject::lineHeight(const QString& style) const
{
    const auto found = m_data.textTheme.styles.find(style);
    return found == m_data.textTheme.styles.end() ? 1.0 : found->second.height;
}

QColor QLThemeDataObject::color(const QString& component, const QString& property, int states) const
{
    // A colour can be missing in two ways: no rule matched, or the matching rule leaves it to the
    // component. Both return an invalid QColor.
    const auto value = m_data.component(component).resolve(property, static_cast<WidgetStates>(states));
    if (!value || !value->color)
        return QColor();
    return QColor::fromRgba(*value->color);
}

// A matching rule without a colour still supplies its width here.
qreal QLThemeDataObject::lineWidth(const QString& component, const QString& property, int states) const
{
    const auto value = m_data.component(component).resolve(property, static_cast<WidgetStates>(states));
    return value ? value->width : 1.0;
}

QVariant QLThemeDataObject::value(const QString& component, const QString& key) const
{
    return m_data.component(component).values.value(key);
}

} // namespace ql::ui
