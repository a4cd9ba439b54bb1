#pragma once

#include <QFont>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace ql::ui {

/// One style of the type scale. `height` is the line height as a multiple of the size.
struct TextStyle {
    double size = 14;
    int weight = 400;
    std::optional<double> letterSpacing;
    double height = 1;
    QRgb color = 0xFF000000;

    /// The font of this style in `family` (weight, pixel size and letter spacing set).
    QFont font(const QString& family) const;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

/// The application's type scale: fifteen styles in one colour ("displayLarge" … "bodySmall").
struct TextTheme {
    std::map<QString, TextStyle> styles;

    const TextStyle& style(const QString& name) const;
    static QStringList styleNames();
};

inline constexpr QRgb lightTextColor = 0xFF13151C;
inline constexpr QRgb darkTextColor = 0xFFF2F3F7;

/// The type scale in `color`.
TextTheme qlTextTheme(QRgb color);
const TextTheme& lightTextTheme();
const TextTheme& darkTextTheme();

} // namespace ql::ui
