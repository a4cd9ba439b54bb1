#include "ql_ui_toolkit/box_shadow.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>

namespace ql::ui {

namespace {

// One box-blur pass over an alpha plane, along x or y.
void boxBlurAlpha(std::vector<float>& alpha, int w, int h, int radius, bool horizontal)
{
    if (radius <= 0)
        return;
    std::vector<float> out(alpha.size());
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < lines; ++line) {
        const auto index = [&](int i) {
            return horizontal ? static_cast<std::size_t>(line * w + i) : static_cast<std::size_t>(i * w + line);
        };
        float sum = 0;
        for (int i = 0; i <= radius && i < length; ++i)
            sum += alpha[index(i)];
        for (int i = 0; i < length; ++i) {
            out[index(i)] = sum * scale;
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= alpha[index(leaving)];
            if (entering < length)
                sum += alpha[index(entering)];
        }
    }
    alpha.swap(out);
}

// The radius of each of the three box passes that approximate a Gaussian of sigma = blur / 2.
int boxPassRadius(const BoxShadow& shadow)
{
    return static_cast<int>(std::lround(shadow.blur / 2.0 * 0.87));
}

// Where the middle of one axis can be cut: pixels [at, at + removed] of the full image are all equal across
// that axis, so the small image keeps pixel `at` once and the pixels after it move back by `removed`.
struct MiddleCut {
    int at = 0;
    int removed = 0;
};

// The shape runs from `from` to `to` along the axis with corners of `corner`; the image is `length` long and
// the blur gathers `reach` pixels on each side.
MiddleCut middleCut(qreal from, qreal to, qreal corner, int length, int reach)
{
    // Lines across the shape that miss both corners (one pixel of room for the antialiased edge)...
    const int first = std::max(0, static_cast<int>(std::ceil(from + corner)) + 1);
    const int last = std::min(length - 1, static_cast<int>(std::floor(to - corner)) - 2);
    // ...stay equal after the blur where all it gathers is such lines. The kept pixels either side of
    // the stretched one are equal to it as well, so smooth stretching blends only equal pixels.
    const int a = first + reach;
    const int b = last - reach;
    if (b - a < 3)
        return {};
    return {a + 1, b - a - 2};
}

// One band along an axis: `length` pixels from `from` in the small image drawn over `drawnLength` from `drawnAt`.
struct Band {
    int from;
    int length;
    int drawnAt;
    int drawnLength;
};

std::vector<Band> bands(const MiddleCut& cut, int smallLength)
{
    if (cut.removed == 0)
        return {{0, smallLength, 0, smallLength}};
    const int rest = smallLength - cut.at - 1;
    return {{0, cut.at, 0, cut.at}, {cut.at, 1, cut.at, cut.removed + 1}, {cut.at + 1, rest, cut.at + 1 + cut.removed, rest}};
}

// The blurred small image of one shadow, cut into its parts: along each axis the kept lead, the pixel
// stretched back and the kept trail (or the whole length where nothing was cut).
struct ShadowParts {
    struct Key {
        QSize size;
        QRectF rect;
        qreal radius;
        BoxShadow shadow;
        int cutAtX;
        int cutAtY;
        friend bool operator==(const Key&, const Key&) = default;
    };
    Key key;
    QImage small;
    std::vector<QImage> parts; // row by row
};

// The pixel of the small image that pixel `i` of the full length shows.
int smallIndex(const MiddleCut& cut, int i)
{
    if (cut.removed == 0 || i <= cut.at)
        return i;
    return i <= cut.at + cut.removed ? cut.at : i - cut.removed;
}

// The full image of `area` from the small one.
QImage grown(const QImage& small, const QSize& area, const MiddleCut& alongX, const MiddleCut& alongY)
{
    QImage full(area, QImage::Format_ARGB32_Premultiplied);
    std::vector<int> columns(static_cast<std::size_t>(area.width()));
    for (int x = 0; x < area.width(); ++x)
        columns[static_cast<std::size_t>(x)] = smallIndex(alongX, x);
    for (int y = 0; y < area.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(small.constScanLine(smallIndex(alongY, y)));
        auto* to = reinterpret_cast<QRgb*>(full.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            to[x] = from[columns[static_cast<std::size_t>(x)]];
    }
    return full;
}

class ShadowCache {
public:
    // Paints the shadow from its kept parts, blurring and keeping them first if none are kept.
    void paint(QPainter& painter, const QSize& area, const QRectF& rect, qreal radius, const BoxShadow& shadow)
    {
        const ShadowShape shape = shadowShape(rect, radius, shadow);
        const int reach = 3 * boxPassRadius(shadow);
        const MiddleCut alongX = middleCut(shape.rect.left(), shape.rect.right(), shape.radius, area.width(), reach);
        const MiddleCut alongY = middleCut(shape.rect.top(), shape.rect.bottom(), shape.radius, area.height(), reach);
        const ShadowParts::Key key {QSize(area.width() - alongX.removed, area.height() - alongY.removed),
                                    rect.adjusted(0, 0, -alongX.removed, -alongY.removed),
                                    radius,
                                    shadow,
                                    alongX.at,
                                    alongY.at};
        const std::vector<Band> columns = bands(alongX, key.size.width());
        const std::vector<Band> rows = bands(alongY, key.size.height());
        const auto [small, parts] = kept(key, columns, rows);
        // Drawn onto whole device pixels without scaling, the parts fill their places exactly; the stretched
        // ones are all one pixel across, so they are stretched without smoothing. Otherwise the parts' edges
        // would blend into each other: the full image is drawn, as it would be without the cache.
        const QTransform device = painter.deviceTransform();
        if (device.type() > QTransform::TxTranslate || device.dx() != std::round(device.dx())
            || device.dy() != std::round(device.dy())) {
            painter.drawImage(QPointF(0, 0), grown(small, area, alongX, alongY));
            return;
        }
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        auto part = parts.begin();
        for (const Band& row : rows) {
            for (const Band& column : columns) {
                if (row.length > 0 && column.length > 0)
                    painter.drawImage(QRectF(column.drawnAt, row.drawnAt, column.drawnLength, row.drawnLength), *part++);
            }
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    }

    int size()
    {
        const std::lock_guard lock(m_lock);
        return static_cast<int>(m_kept.size());
    }

private:
    // The small image and its parts for `key`, blurred and kept first if none are kept.
    std::pair<QImage, std::vector<QImage>> kept(const ShadowParts::Key& key, const std::vector<Band>& columns,
                                                const std::vector<Band>& rows)
    {
        const std::lock_guard lock(m_lock);
        for (auto kept = m_kept.begin(); kept != m_kept.end(); ++kept) {
            if (kept->key == key) {
                m_kept.splice(m_kept.begin(), m_kept, kept);
                return {kept->small, kept->parts};
            }
        }
        const QImage small = boxShadowImage(key.size, key.rect, key.radius, key.shadow);
        ShadowParts made {key, small, {}};
        for (const Band& row : rows) {
            for (const Band& column : columns) {
                if (row.length > 0 && column.length > 0)
                    made.parts.push_back(small.copy(column.from, row.from, column.length, row.length));
            }
        }
        m_kept.push_front(std::move(made));
        if (static_cast<int>(m_kept.size()) > kBoxShadowsKept)
            m_kept.pop_back();
        return {m_kept.front().small, m_kept.front().parts};
    }

    // Painted items may paint on more than one render thread.
    std::mutex m_lock;
    std::list<ShadowParts> m_kept;
};

ShadowCache& shadowCache()
{
    static ShadowCache cache;
    return cache;
}

} // namespace

ShadowShape shadowShape(const QRectF& rect, qreal radius, const BoxShadow& shadow)
{
    const qreal s = shadow.spread;
    return {rect.adjusted(-s, -s, s, s).translated(shadow.offset), std::max(0.0, radius + s)};
}

QImage boxShadowImage(const QSize& size, const QRectF& rect, qreal radius, const BoxShadow& shadow)
{
    const int w = size.width();
    const int h = size.height();
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    const ShadowShape shape = shadowShape(rect, radius, shadow);
    if (shape.rect.width() > 0 && shape.rect.height() > 0) {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(shape.rect, shape.radius, shape.radius);
    }
    std::vector<float> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x)
            alpha[static_cast<std::size_t>(y * w + x)] = line[x] / 255.0f;
    }
    // Three box passes approximate a Gaussian of sigma = blur / 2.
    const int boxRadius = boxPassRadius(shadow);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(alpha, w, h, boxRadius, true);
        boxBlurAlpha(alpha, w, h, boxRadius, false);
    }
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    const float a = qAlpha(shadow.color) / 255.0f;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float k = alpha[static_cast<std::size_t>(y * w + x)] * a;
            line[x] = qPremultiply(
                qRgba(qRed(shadow.color), qGreen(shadow.color), qBlue(shadow.color), static_cast<int>(std::lround(k * 255))));
        }
    }
    return result;
}

void paintBoxShadows(QPainter& painter, const QSize& area, const QRectF& rect, qreal radius,
                     const std::vector<BoxShadow>& shadows)
{
    for (const BoxShadow& shadow : shadows) {
        if (shadowShape(rect, radius, shadow).rect.isEmpty())
            continue;
        shadowCache().paint(painter, area, rect, radius, shadow);
    }
}

int boxShadowsKept()
{
    return shadowCache().size();
}

} // namespace ql::ui
