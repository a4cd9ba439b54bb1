#pragma once

#include "ql_ui_toolkit/ql_theme_data.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// One theme as QML reads it: `colors` holds the colour-scheme roles and the theme-wide colours;
/// text styles, component colours and values are looked up by name. Immutable.
class QLThemeDataObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(QLThemeData)
    QML_UNCREATABLE("Themes come from QLTheme.theme")
    Q_PROPERTY(bool dark READ dark CONSTANT)
    Q_PROPERTY(QVariantMap colors READ colors CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    explicit QLThemeDataObject(ThemeData data, QObject* parent = nullptr);

    const ThemeData& data() const { return m_data; }
    bool dark() const { return m_data.isDark(); }
    QVariantMap colors() const { return m_colors; }
    QString fontFamily() const { return m_data.fontFamily; }

    /// The font of a text style ("bodyLarge", …) in the theme's family.
    Q_INVOKABLE QFont font(const QString& style) const;
    Q_INVOKABLE QColor textColor(const QString& style) const;
    /// The line height of a style as a multiple of its size.
    Q_INVOKABLE qreal lineHeight(const QString& style) const;
    /// The colour a component's theme gives `property` in `states` (QLState flags); an invalid colour
    /// when the component's own default applies.
    Q_INVOKABLE QColor color(const QString& component, const QString& property, int states = 0) const;
    /// The line width for `property` in `states` (1 when not set).
    Q_INVOKABLE qreal lineWidth(const QString& component, const QString& property, int states = 0) const;
    /// A fixed value of a component's theme (corner radius, sizes, style names); undefined when unset.
    Q_INVOKABLE QVariant value(const QString& component, const QString& key) const;

private:
    ThemeData m_data;
    QVariantMap m_colors;
};

} // namespace ql::ui
