#include "ql_ui_toolkit/palette_extractor.h"

#include <QColor>

#include <algorithm>
#include <map>
#include <vector>

namespace ql::ui {

namespace {

constexpr int kMaxClusters = 16;

struct Entry {
    QRgb color; // quantised to 5 bits per channel, expanded back to 8
    int count;
};

QRgb quantise(QRgb pixel)
{
    const auto q = [](int v) { return ((v >> 3) << 3) | (v >> 5); };
    return qRgb(q(qRed(pixel)), q(qGreen(pixel)), q(qBlue(pixel)));
}

bool excluded(QRgb rgb)
{
    const QColor color = QColor::fromRgb(rgb).toHsl();
    const double lightness = color.lightnessF();
    if (lightness >= 0.95 || lightness <= 0.05)
        return true;
    const double hue = color.hslHueF() * 360.0;
    return color.hslHueF() >= 0 && hue >= 10 && hue <= 37 && color.hslSaturationF() <= 0.82;
}

int channel(QRgb rgb, int which)
{
    return which == 0 ? qRed(rgb) : which == 1 ? qGreen(rgb) : qBlue(rgb);
}

struct Box {
    std::vector<Entry> entries;

    int population() const
    {
        int total = 0;
        for (const Entry& e : entries)
            total += e.count;
        return total;
    }
    int widestChannel(int* range) const
    {
        int best = 0;
        *range = -1;
        for (int c = 0; c < 3; ++c) {
            int lo = 255, hi = 0;
            for (const Entry& e : entries) {
                lo = std::min(lo, channel(e.color, c));
                hi = std::max(hi, channel(e.color, c));
            }
            if (hi - lo > *range) {
                *range = hi - lo;
                best = c;
            }
        }
        return best;
    }
    QRgb average() const
    {
        double r = 0, g = 0, b = 0;
        const double total = population();
        for (const Entry& e : entries) {
            r += qRed(e.color) * e.count;
            g += qGreen(e.color) * e.count;
            b += qBlue(e.color) * e.count;
        }
        return qRgb(qRound(r / total), qRound(g / total), qRound(b / total));
    }
};

} // namespace

std::optional<QRgb> dominantColor(const QImage& image, const QRect& region)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRect area = region.intersected(argb.rect());
    std::map<QRgb, int> histogram;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            const QRgb q = quantise(pixel);
            if (!excluded(q))
                ++histogram[q];
        }
    }
    if (histogram.empty())
        return std::nullopt;

    std::vector<Box> boxes(1);
    for (const auto& [color, count] : histogram)
        boxes[0].entries.push_back({color, count});
    // Median cut: split the box with the widest channel range at its population median.
    while (static_cast<int>(boxes.size()) < kMaxClusters) {
        auto widest = boxes.end();
        int widestRange = 0;
        for (auto it = boxes.begin(); it != boxes.end(); ++it) {
            int range = 0;
            it->widestChannel(&range);
            if (it->entries.size() > 1 && range > widestRange) {
                widestRange = range;
                widest = it;
            }
        }
        if (widest == boxes.end())
            break;
        int range = 0;
        const int c = widest->widestChannel(&range);
        std::vector<Entry> entries = std::move(widest->entries);
        std::sort(entries.begin(), entries.end(),
                  [c](const Entry& a, const Entry& b) { return channel(a.color, c) < channel(b.color, c); });
        int half = 0, total = 0;
        for (const Entry& e : entries)
            total += e.count;
        std::size_t split = 1;
        for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
            half += entries[i].count;
            split = i + 1;
            if (half * 2 >= total)
                break;
        }
        Box low {{entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(split)}};
        Box high {{entries.begin() + static_cast<std::ptrdiff_t>(split), entries.end()}};
        *widest = std::move(low);
        boxes.push_back(std::move(high));
    }
    const auto best =
        std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.population() < b.population(); });
    return best->average();
}

std::optional<QRgb> toolboxIconColor(const QImage& image, int size)
{
    if (image.isNull() || size <= 0)
        return std::nullopt;
    const QImage laidOut = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int top = size / 2 - 5;
    return dominantColor(laidOut, QRect(QPoint(2, top), QPoint(4, top + 9)));
}

QByteArray decodeBase64Png(const QString& text)
{
    QString body = text;
    body.remove(QStringLiteral("data:image/png;base64,"));
    return QByteArray::fromBase64(body.toLatin1());
}

} // namespace ql::ui
