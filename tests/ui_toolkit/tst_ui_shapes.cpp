#include "ql_ui_toolkit/app_colors.h"
#include "ql_ui_toolkit/box_shadow.h"
#include "ql_ui_toolkit/gradient_card_painter.h"
#include "ql_ui_toolkit/input_border.h"
#include "ql_ui_toolkit/raised_surface.h"
#include "ql_ui_toolkit/rounded_clip.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <numbers>
#include <vector>

namespace QL_FILE_SCOPE {

using namespace ql::ui;

namespace {

constexpr QRgb kBlue = 0xFF1D64E8;

/// The border painted on the field (10, 10, 100, 40) of a transparent 120 × 60 image.
QImage painted(const QLInputBorder& border)
{
    QImage image(120, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    border.paint(painter, QRectF(10, 10, 100, 40));
    return image;
}

/// `shadows` under the box `margin` in from the edges of an item of `size`, painted at `scale` device pixels per
/// pixel the way a painted item paints: each full blur drawn at (0, 0), or through `paintBoxShadows`.
QImage shadowsPainted(const QSizeF& size, qreal margin, qreal radius, const std::vector<BoxShadow>& shadows, qreal scale,
                      bool fullBlur)
{
    const QSize area(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
    const QRectF box(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin);
    QImage image(area * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (fullBlur) {
        for (const BoxShadow& shadow : shadows)
            painter.drawImage(QPointF(0, 0), boxShadowImage(area, box, radius, shadow));
    } else {
        paintBoxShadows(painter, area, box, radius, shadows);
    }
    return image;
}

/// The largest difference of one channel between two images of one size.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

bool covered(const std::vector<QRectF>& strips, QPointF point)
{
    for (const QRectF& strip : strips)
        if (strip.contains(point))
            return true;
    return false;
}

} // namespace

/// The input border's painting rules, the shape of box shadows and the strips of the rounded clip.
class TestUiShapes : public QObject {
    Q_OBJECT

private slots:
    void squareBottomCornersDrawOnlyTheTopAndBottomLines()
    {
        const QLInputBorder border({kBlue, 1}, {8, 8, 0, 0});
        const QPainterPath path = border.path(QRectF(10, 10, 100, 40));
        QCOMPARE(path.elementCount(), 4);
        // Bottom edge left to right, then the top edge.
        QCOMPARE(QPointF(path.elementAt(0)), QPointF(10, 50));
        QCOMPARE(QPointF(path.elementAt(1)), QPointF(110, 50));
        QVERIFY(path.elementAt(2).isMoveTo());
        QCOMPARE(QPointF(path.elementAt(2)), QPointF(10, 10));
        QCOMPARE(QPointF(path.elementAt(3)), QPointF(110, 10));

        const QImage image = painted(border);
        QCOMPARE(qAlpha(image.pixel(60, 50)), 255 / 2 + 1);
        QCOMPARE(qAlpha(image.pixel(10, 30)), 0); // the sides stay open
        QCOMPARE(qAlpha(image.pixel(109, 30)), 0);
    }

    void radiiAreLimitedToHalfTheHeight_data()
    {
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("drawn");
        QTest::newRow("30 on 40 high") << 30.0 << 20.0;
        QTest::newRow("20 on 40 high") << 20.0 << 20.0;
        QTest::newRow("8 on 40 high") << 8.0 << 8.0;
    }
    void radiiAreLimitedToHalfTheHeight()
    {
        QFETCH(qreal, radius);
        QFETCH(qreal, drawn);
        const QLInputBorder border({kBlue, 1}, BorderRadii::all(radius));
        const QRectF field(10, 10, 100, 40);
        QCOMPARE(border.paintedRadii(field), BorderRadii::all(drawn));
        const QPainterPath path = border.path(field);
        QCOMPARE(path.boundingRect(), field);
        // The top line starts where the corner's arc ends; the left edge is reached at mid-height.
        const QImage image = painted(border);
        QVERIFY(qAlpha(image.pixel(qRound(10 + drawn + 2), 10)) > 100);
        QVERIFY(qAlpha(image.pixel(10, 30)) > 100);
        QCOMPARE(qAlpha(image.pixel(qRound(10 + drawn * 0.15), qRound(10 + drawn * 0.15))), 0);
    }

    void theStrokeIsCentredOnTheEdge()
    {
        // The side asks for a stroke inside the edge; the border ignores that.
        const QLInputBorder border({kBlue, 4, BorderSide::Style::Solid, -1}, BorderRadii::all(0));
        QCOMPARE(border.side().strokeAlign, -1.0);
        const QLInputBorder lines({kBlue, 4}, {4, 4, 0, 0});
        for (const QLInputBorder& b : {border, lines}) {
            const QImage image = painted(b);
            QCOMPARE(image.pixel(60, 8), kBlue);  // 2 outside the top edge
            QCOMPARE(image.pixel(60, 11), kBlue); // 2 inside it
            QCOMPARE(qAlpha(image.pixel(60, 12)), 0);
            QCOMPARE(qAlpha(image.pixel(60, 7)), 0);
        }
    }

    void noLineStyleDrawsNothing()
    {
        const QLInputBorder border({kBlue, 1, BorderSide::Style::None}, BorderRadii::all(30));
        QVERIFY(border.path(QRectF(0, 0, 100, 40)).isEmpty());
        const QImage image = painted(border);
        QCOMPARE(image, [] {
            QImage empty(120, 60, QImage::Format_ARGB32_Premultiplied);
            empty.fill(Qt::transparent);
            return empty;
        }());
    }

    void scaleAndLerp()
    {
        const QLInputBorder enabled({kBlue, 1}, BorderRadii::all(30));
        const QLInputBorder error({0xFFB3261E, 1}, BorderRadii::all(30));
        const QLInputBorder half = enabled.scale(0.5);
        QCOMPARE(half.side().width, 0.5);
        QCOMPARE(half.radius(), BorderRadii::all(15));
        QCOMPARE(half.side().color, kBlue);
        QCOMPARE(enabled.scale(0).side().style, BorderSide::Style::None);

        // Between two of ours the field switches borders instead of blending them.
        QCOMPARE(error.lerpFrom(enabled, 0.3), enabled);
        QCOMPARE(enabled.lerpTo(error, 0.3), error);
        // From a plain underline border it interpolates.
        const UnderlineInputBorder plain {{0xFF000000, 3}, BorderRadii::all(10)};
        const UnderlineInputBorder mid = enabled.lerpFrom(plain, 0.5);
        QCOMPARE(mid.side.width, 2.0);
        QCOMPARE(mid.radius, BorderRadii::all(20));
        QCOMPARE(enabled.lerpTo(plain, 1).side, plain.side);
    }

    void shadowSpreadMovesTheCorners_data()
    {
        QTest::addColumn<BoxShadow>("shadow");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("light card's first (spread -8)") << BoxShadow {0x3F1D64E8, {0, 6}, 8, -8} << QRectF(8, 14, 84, 34) << 6.0;
        QTest::newRow("spread past the radius") << BoxShadow {0x3F1D64E8, {0, 0}, 8, -20} << QRectF(20, 20, 60, 10) << 0.0;
        QTest::newRow("dark card's first (spread 4)") << BoxShadow {0xCC0A0D14, {4, 4}, 16, 4} << QRectF(0, 0, 108, 58) << 18.0;
        QTest::newRow("no spread") << BoxShadow {0x14000000, {0, 4}, 6, 0} << QRectF(0, 4, 100, 50) << 14.0;
    }
    void shadowSpreadMovesTheCorners()
    {
        QFETCH(BoxShadow, shadow);
        QFETCH(QRectF, rect);
        QFETCH(qreal, radius);
        QCOMPARE(shadowShape(QRectF(0, 0, 100, 50), 14, shadow), (ShadowShape {rect, radius}));
    }

    void negativeSpreadShadowHugsTheCorner()
    {
        // Unblurred, so the shape shows: with the corner shrunk to 6 the point 3 in from the shadow's
        // corner along the diagonal is inside; with the card's 14 it would not be.
        const BoxShadow shadow {0xFF000000, {0, 0}, 0, -8};
        const QImage image = boxShadowImage(QSize(100, 50), QRectF(0, 0, 100, 50), 14, shadow);
        QCOMPARE(qAlpha(image.pixel(11, 11)), 255);
        QCOMPARE(qAlpha(image.pixel(7, 7)), 0);
    }

    void cutShadowsLookLikeTheFullBlur_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("margin");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<std::vector<BoxShadow>>("shadows");
        QTest::addColumn<qreal>("scale");
        const qreal card = GradientCardPainter(nullptr).shadowMargin();
        const qreal corner = GradientCardPainter::kRadius;
        const auto light = AppColors::cardShadow(false);
        const auto dark = AppColors::cardShadow(true);
        QTest::newRow("light card, narrow list") << QSizeF(424, 168) << card << corner << light << 1.0;
        QTest::newRow("dark card, narrow list") << QSizeF(424, 168) << card << corner << dark << 1.0;
        QTest::newRow("light card, wide window") << QSizeF(1264, 131) << card << corner << light << 1.0;
        QTest::newRow("dark card, wide window, tall") << QSizeF(1264, 420) << card << corner << dark << 1.0;
        QTest::newRow("fractional size") << QSizeF(431.5, 173.25) << card << corner << dark << 1.0;
        QTest::newRow("too small to cut") << QSizeF(90, 70) << card << corner << dark << 1.0;
        QTest::newRow("cut along one axis only") << QSizeF(600, 100) << card << corner << light << 1.0;
        QTest::newRow("light card, two device pixels a pixel") << QSizeF(424, 168) << card << corner << light << 2.0;
        QTest::newRow("dark card, 1.5 device pixels a pixel") << QSizeF(640.5, 200) << card << corner << dark << 1.5;
        QTest::newRow("raised surface, elevation 1")
            << QSizeF(300, 60) << 6.0 << 8.0 << QLRaisedSurface::shadowsFor(1, {}) << 1.0;
        QTest::newRow("raised surface, elevation 4")
            << QSizeF(300, 200) << 14.0 << 28.0 << QLRaisedSurface::shadowsFor(4, QColor(0x40, 0x10, 0x80, 0x90)) << 1.0;
    }
    void cutShadowsLookLikeTheFullBlur()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, margin);
        QFETCH(qreal, radius);
        QFETCH(std::vector<BoxShadow>, shadows);
        QFETCH(qreal, scale);
        const QImage full = shadowsPainted(size, margin, radius, shadows, scale, true);
        const QImage cut = shadowsPainted(size, margin, radius, shadows, scale, false);
        QVERIFY(qAlpha(full.pixel(full.width() / 2, full.height() / 2)) > 0);
        QCOMPARE_LE(largestChannelDifference(full, cut), 2);
    }

    void boxesOfOneWidthShareOneBlurAndFewAreKept()
    {
        const BoxShadow shadow {0x3F123456, {0, 6}, 8, -8};
        QImage image(1300, 700, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        const auto paint = [&](qreal width, qreal height) {
            paintBoxShadows(painter, QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))),
                            QRectF(28, 28, width - 56, height - 56), 14, {shadow});
        };
        const int before = boxShadowsKept();
        QVERIFY(before + 2 <= kBoxShadowsKept);
        // Cards larger than their corners and the blur have their middles cut: one blur serves them all.
        for (int height = 150; height <= 650; height += 25) {
            paint(424, height);
            paint(1264, height);
        }
        QCOMPARE(boxShadowsKept(), before + 1);
        // Another place of the right edge within its pixel is another shape.
        paint(1264.5, 200);
        QCOMPARE(boxShadowsKept(), before + 2);
        // Many shapes that cannot share (fractional edges): only the most recent are kept.
        for (int step = 0; step < 3 * kBoxShadowsKept; ++step)
            paint(424, 150 + step / 64.0);
        QCOMPARE(boxShadowsKept(), kBoxShadowsKept);
    }

    void roundedClipStrips_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("drawnRadius");
        QTest::newRow("card") << QSizeF(200, 100) << 12.0 << 12.0;
        QTest::newRow("radius past half the height") << QSizeF(100, 40) << 30.0 << 20.0;
        QTest::newRow("square") << QSizeF(50, 50) << 0.0 << 0.0;
    }
    void roundedClipStrips()
    {
        QFETCH(QSizeF, size);
        QFETCH(qreal, radius);
        QFETCH(qreal, drawnRadius);
        const std::vector<QRectF> strips = QLRoundedClip::strips(size, radius);
        const qreal w = size.width();
        const qreal h = size.height();
        // The centre and the middle of every edge are shown.
        for (QPointF p :
             {QPointF(w / 2, h / 2), QPointF(w / 2, 0.5), QPointF(w / 2, h - 0.5), QPointF(0.5, h / 2), QPointF(w - 0.5, h / 2)})
            QVERIFY2(covered(strips, p), qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // The corners are cut exactly when there is a radius.
        const qreal d = drawnRadius * 0.2;
        for (QPointF p : {QPointF(0.5, 0.5), QPointF(w - 0.5, 0.5), QPointF(0.5, h - 0.5), QPointF(w - 0.5, h - 0.5)})
            QCOMPARE(covered(strips, p), drawnRadius == 0);
        if (drawnRadius > 0) {
            QVERIFY(!covered(strips, QPointF(d, d)));
            // Inside the arc: 0.4 r in from the corner on the diagonal (the arc is at 0.29 r).
            QVERIFY(covered(strips, QPointF(drawnRadius * 0.4, drawnRadius * 0.4)));
        }
        // No strip reaches outside the item or overlaps another.
        qreal area = 0;
        for (const QRectF& s : strips) {
            QVERIFY(QRectF(0, 0, w, h).contains(s));
            area += s.width() * s.height();
        }
        const qreal cutCorners = (4 - std::numbers::pi) * drawnRadius * drawnRadius;
        QVERIFY(std::abs(area - (w * h - cutCorners)) < 0.02 * w * h);
    }
};

#include "tst_ui_shapes.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestUiShapes)
