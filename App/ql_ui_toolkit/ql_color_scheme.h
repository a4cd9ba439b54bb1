#pragma once

#include <QRgb>
#include <QVariantMap>

namespace ql::ui {

enum class Brightness { Light, Dark };

/// The application's colour scheme: a brightness and the Material 3 colour roles.
struct QLColorScheme {
    Brightness brightness = Brightness::Light;
    QRgb primary = 0, onPrimary = 0, primaryContainer = 0, onPrimaryContainer = 0;
    QRgb secondary = 0, onSecondary = 0, secondaryContainer = 0, onSecondaryContainer = 0;
    QRgb tertiary = 0, onTertiary = 0, tertiaryContainer = 0, onTertiaryContainer = 0;
    QRgb error = 0, onError = 0, errorContainer = 0, onErrorContainer = 0;
    QRgb surface = 0, onSurface = 0, background = 0, onBackground = 0;
    QRgb surfaceVariant = 0, onSurfaceVariant = 0, outline = 0, outlineVariant = 0;
    QRgb inverseSurface = 0, onInverseSurface = 0, inversePrimary = 0, surfaceTint = 0;
    QRgb shadow = 0, scrim = 0;

    static QLColorScheme light();
    static QLColorScheme dark();

    /// Role name ("primary", "onSurface", …) → QColor.
    QVariantMap toVariantMap() const;
    friend bool operator==(const QLColorScheme&, const QLColorScheme&) = default;
};

} // namespace ql::ui
