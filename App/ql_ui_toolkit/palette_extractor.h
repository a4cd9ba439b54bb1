#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QString>

#include <optional>

namespace ql::ui {

/// The dominant colour of a region of an image, by median-cut quantisation (5 bits per channel, at
/// most 16 clusters; the colour of the most populous cluster). Fully transparent pixels are skipped,
/// and so are colours whose lightness is 0.95 or more or 0.05 or less, and colours with a hue from 10°
/// to 37° and a saturation of at most 0.82. Nothing when no pixel is left.
std::optional<QRgb> dominantColor(const QImage& image, const QRect& region);

/// The icon strip the toolbox tile takes its colour from: the image laid out size × size, the region
/// from (2, size/2 − 5) to (5, size/2 + 5).
std::optional<QRgb> toolboxIconColor(const QImage& image, int size);

/// The bytes of a base64 PNG text, with every "data:image/png;base64," removed first.
QByteArray decodeBase64Png(const QString& text);

} // namespace ql::ui
