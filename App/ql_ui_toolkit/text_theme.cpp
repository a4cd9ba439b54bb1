/*
 * Builds the type scale by pairing a list of style names with a table of metrics by position, and
 * shares one light and one dark instance of it. Both differ only in the text colour.
 */
#include "ql_ui_toolkit/text_theme.h"

#include "kernel/errors.h"

namespace ql::ui {

// A QFont has no line height, so whoever lays out the text must apply height separately. The pixel
// size is a whole number: 13.6 becomes 14.
QFont TextStyle::font(const QString& family) const
{
    QFont result(family);
    result.setPixelSize(qRound(size));
    result.setWeight(static_cast<QFont::Weight>(weight));
    if (letterSpacing)
        result.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    return result;
}

// Throws ArgumentError for an unknown name. The reference points into the map, so it is valid only
// while the theme and that entry exist.
const TextStyle& TextTheme::style(const QString& name) const
{
    const auto found = styles.find(name);
    if (found == styles.end())
        throw ArgumentError("Unknown text style", "name", name.toStdString());
    return found->second;
}

// The order is part of the contract: qlTextTheme matches its rows to these names by index.
QStringList TextTheme::styleNames()
{
    return {QStringLiteral("displayLarge"),  QStringLiteral("displayMedium"),  QStringLiteral("displaySmall"),
            QStringLiteral("headlineLarge"), QStringLiteral("headlineMedium"), QStringLiteral("headlineSmall"),
            QStringLiteral("titleLarge"),    QStringLiteral("titleMedium"),    QStringLiteral("titleSmall"),
            QStringLiteral("labelLarge"),    QStringLiteral("labelMedium"),    QStringLiteral("labelSmall"),
            QStringLiteral("bodyLarge"),     QStringLiteral("bodyMedium"),     QStringLiteral("bodySmall")};
}

TextTheme qlTextTheme(QRgb color)
{
    struct Row {
        double size;
        int weight;
        std::optional<double> spacing;
        double height;
    };
    // Needs one row per name, in the same order; a name without a row would read past the array.
    // Row 12, for example, is bodyLarge: 16 pixels at height 1.5, so lines of 24.
    const Row rows[] = {
        {57, 400, -0.25, 1.12}, {45, 400, {}, 1.16},  {36, 400, {}, 1.22},  {32, 400, {}, 1.25},   {28, 400, {}, 1.29},
        {24, 400, {}, 1.33},    {22, 500, {}, 1.27},  {16, 500, 0.15, 1.5}, {14, 500, 0.1, 1.43},  {14, 500, 0.1, 1.43},
        {12, 500, 0.5, 1.33},   {11, 500, 0.5, 1.45}, {16, 400, 0.5, 1.5},  {14, 400, 0.25, 1.71}, {12, 400, 0.4, 1.33},
    };
    TextTheme theme;
    const QStringList names = TextTheme::styleNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const Row& row = rows[i];
        theme.styles[names[i]] = TextStyle {row.size, row.weight, row.spacing, row.height, color};
    }
    return theme;
}

const TextTheme& lightTextTheme()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const TextTheme theme = qlTextTheme(lightTextColor);
    return theme;
}

const TextTheme& darkTextTheme()
{
    static const TextTheme theme = qlTextTheme(darkTextColor);
    return theme;
}

} // namespace ql::ui
