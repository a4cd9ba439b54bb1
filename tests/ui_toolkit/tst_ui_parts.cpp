/*
 * Exercises toolkit functions mostly as table-driven Qt tests, where a `_data` slot adds rows and
 * the slot of the same name runs once for each. Two helpers build icons and PNG text in memory, so
 * no picture files are needed. Toast and QLMessageBar are reached through process-wide instances,
 * and Qt Test runs the slots in order of declaration. State set in one slot is therefore still
 * there in the next, and the toast test has to see the message bar before its defaults are set.
 */
#include "ql_ui_toolkit/app_colors.h"
#include "ql_ui_toolkit/circular_progress.h"
#include "ql_ui_toolkit/current_platform.h"
#include "ql_ui_toolkit/message_bar.h"
#include "ql_ui_toolkit/palette_extractor.h"
#include "ql_ui_toolkit/toast.h"

#include "kernel/qml_setup.h"
#include "ql_ui_toolkit/window_state.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

// Declared at global scope on purpose: inside QL_FILE_SCOPE the same line would name a different
// function, and the call below would not link.
void qml_register_types_Quillorane_UiToolkit();

namespace QL_FILE_SCOPE {

using namespace ql::ui;

namespace {

// QBuffer writes straight into `bytes`, and Base64 text is pure ASCII, so the Latin-1 conversion
// loses nothing.
QString pngBase64(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

/// A 40 × 40 icon whose left edge (x < 8) is `edge` and whose rest is `rest`.
QImage icon(QColor edge, QColor rest)
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(rest);
    QPainter painter(&image);
    // Source mode replaces pixels instead of blending. With the default mode a transparent `edge`
    // would leave `rest` showing, and the transparent row below would test a plain red icon.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(0, 0, 8, 40), edge);
    return image;
}

} // namespace

/// Platform tests, toast colours, the gradient card's colours, palette extraction and progress arcs.
class TestUiParts : public QObject {
    Q_OBJECT

private slots:
    // The rows sit on both sides of each bound: 600 is in and 1280 is out, so the range is
    // half-open. NaN fails every ordered comparison and must land outside it.
    void tabletWidths_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("tablet");
        QTest::newRow("599.9") << 599.9 << false;
        QTest::newRow("600") << 600.0 << true;
        QTest::newRow("1279.9") << 1279.9 << true;
        QTest::newRow("1280") << 1280.0 << false;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
    }
    void tabletWidths()
    {
        QFETCH(double, width);
        QFETCH(bool, tablet);
        QCOMPARE(CurrentPlatform::tablet(width), tablet);
        // These two take no width, so they must give the same answer on every row, tablet widths
        // included.
        QVERIFY(CurrentPlatform::desktop());
        QVERIFY(!CurrentPlatform::mobile());
    }

    void toastColoursAndDefaults()
    {
        QCOMPARE(ToastType::text(ToastType::Error), QStringLiteral("ToastType.error"));
        QCOMPARE(ToastType::text(ToastType::Normal), QStringLiteral("ToastType.normal"));
        QCOMPARE(Toast::instance().colorFor(ToastType::Error).rgba(), QRgb(0xFFB3261E));
        QCOMPARE(Toast::instance().colorFor(ToastType::Status).rgba(), QRgb(0xFF237804));
        // Normal has no background of its own, which is why the colour expected for it below
        // changes with the defaults while Error's stays.
        QVERIFY(!Toast::background(ToastType::Normal));

        QLMessageBar& bars = QLMessageBar::instance();
        // Must be read before setDefaults: the instance outlives this slot and keeps what is set.
        QVERIFY(!bars.atBottom());
        QCOMPARE(bars.margin(), 0.0);
        // Until a default colour is given, Normal shows the same colour as Status.
        QCOMPARE(Toast::instance().colorFor(ToastType::Normal).rgba(), QRgb(0xFF237804));
        bars.setDefaults(QColor::fromRgba(0xFF5E90EF));
        QVERIFY(bars.atBottom());
        QCOMPARE(bars.margin(), 16.0);
        QCOMPARE(bars.durationMs(), 3000);
        QCOMPARE(bars.animationMs(), 600);
        QCOMPARE(bars.maxWidth(), 600.0);
        QCOMPARE(Toast::instance().colorFor(ToastType::Normal).rgba(), QRgb(0xFF5E90EF));
        QCOMPARE(Toast::instance().colorFor(ToastType::Error).rgba(), QRgb(0xFFB3261E));
    }

    void qmlSingletonsAreTheOnesCppUses()
    {
        // The types have to be registered before the component's `import Quillorane.UiToolkit` is
        // resolved.
        qml_register_types_Quillorane_UiToolkit();
        QQmlEngine engine;
        ql::configureQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Quillorane.UiToolkit\n"
                          "QtObject { property var toast: Toast; property var bars: QLMessageBar;"
                          " property var window: WindowMaximizedState }",
                          QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        // Addresses are compared, not values: a second instance made by the engine could look
        // equal, yet changes made from C++ would never reach it.
        QCOMPARE(object->property("toast").value<QObject*>(), &Toast::instance());
        QCOMPARE(object->property("bars").value<QObject*>(), &QLMessageBar::instance());
        QCOMPARE(object->property("window").value<QObject*>(), &WindowMaximizedState::instance());
    }

    void cardColours()
    {
        // The first flag changes only the top byte here, 0x40 against 0x33; two equal entries make
        // a flat colour.
        QCOMPARE(AppColors::cardBorder(true, true), GradientPair(0x403D7AEB, 0x403D7AEB));
        QCOMPARE(AppColors::cardBorder(false, true), GradientPair(0x333D7AEB, 0x333D7AEB));
        QCOMPARE(AppColors::cardBorder(false, false), GradientPair(0x2668768F, 0x0A68758F));
        QCOMPARE(AppColors::cardBackgroundGradient(false, false, false), GradientPair(0xFFFCFCFE, 0xFFFCFCFE));
        QCOMPARE(AppColors::cardBackgroundGradient(true, true, true), GradientPair(0xFF1E2738, 0xFF263045));
        QCOMPARE(AppColors::cardBackgroundGradient(false, false, true), GradientPair(0xFFECF1FB, 0xFFECF1FB));
        QCOMPARE(AppColors::cardShadow(true).size(), std::size_t(3));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(AppColors::cardShadow(false).front(), (BoxShadow {0x3F1D64E8, {0, 6}, 8, -8}));
    }

    // The rest of each icon is strong red, so a search straying past the left edge would find a
    // colour in the rows that expect none. The two oranges have close hues, about 24° and 30°, so
    // saturation has to separate them.
    void toolboxColourFromTheIconsLeftEdge_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("found");
        QTest::newRow("blue edge") << icon(QColor(0x1D, 0x64, 0xE8), Qt::red) << true;
        QTest::newRow("transparent edge") << icon(Qt::transparent, Qt::red) << false;
        QTest::newRow("white edge is skipped") << icon(Qt::white, Qt::red) << false;
        QTest::newRow("muted orange is skipped") << icon(QColor(0xB0, 0x80, 0x60), Qt::red) << false;
        QTest::newRow("saturated orange is kept") << icon(QColor(0xFF, 0x80, 0x00), Qt::red) << true;
        QTest::newRow("near-black edge is skipped") << icon(QColor(0x08, 0x08, 0x08), Qt::red) << false;
    }
    void toolboxColourFromTheIconsLeftEdge()
    {
        QFETCH(QImage, image);
        QFETCH(bool, found);
        const auto color = toolboxIconColor(image, 100);
        // A failed QCOMPARE leaves the function, so `color` is dereferenced only when it holds a
        // value.
        QCOMPARE(color.has_value(), found);
        if (found) {
            // Quantised to 5 bits per channel: within 8 of the source.
            const QRgb source = image.pixel(0, 0);
            // Dropping a channel's low three bits moves it by at most 7: 0x1D (29) becomes 24, 5
            // away.
            QVERIFY(std::abs(qRed(*color) - qRed(source)) < 8);
            QVERIFY(std::abs(qGreen(*color) - qGreen(source)) < 8);
            QVERIFY(std::abs(qBlue(*color) - qBlue(source)) < 8);
        }
    }

    void dominantClusterWins()
    {
        // 20 of 30 pixels are green, 10 blue: green is dominant.
        QImage image(3, 10, QImage::Format_ARGB32);
        image.fill(QColor(0x20, 0xA0, 0x40));
        for (int y = 0; y < 10; ++y)
            image.setPixel(0, y, qRgb(0x20, 0x40, 0xC0));
        const auto color = dominantColor(image, image.rect());
        QVERIFY(color);
        QVERIFY(qGreen(*color) > qBlue(*color));
    }

    void base64PrefixIsOptional()
    {
        const QString body = pngBase64(icon(Qt::blue, Qt::blue));
        QCOMPARE(decodeBase64Png(QStringLiteral("data:image/png;base64,") + body), decodeBase64Png(body));
        // Two empty results would also compare equal above, so the bytes must load as a real PNG
        // too.
        QVERIFY(!QImage::fromData(decodeBase64Png(body), "PNG").isNull());
    }

    void determinateArcs_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("fraction");
        QTest::newRow("quarter") << 0.25 << 0.25;
        QTest::newRow("above one is full") << 1.5 << 1.0;
        QTest::newRow("negative is empty") << -1.0 << 0.0;
    }
    void determinateArcs()
    {
        QFETCH(double, value);
        QFETCH(double, fraction);
        const ArcGeometry arc = determinateArc(value);
        // The start is the same for every value; only the sweep grows. A value of 1.5 is clamped
        // to 1 and gives 2π − 0.001, about 6.282, just short of a whole turn.
        QCOMPARE(arc.start, -std::numbers::pi / 2);
        QCOMPARE(arc.sweep, fraction * (2 * std::numbers::pi - 0.001));
    }

    void indeterminateArcStaysVisible()
    {
        // One path cycle lasts 1/2222 of `t`. The first five values fall within the first cycle,
        // while 0.37 × 2222 ≈ 822.14 falls early in a much later one.
        for (double t : {0.0, 0.1 / 2222, 0.25 / 2222, 0.5 / 2222, 0.75 / 2222, 0.37}) {
            const ArcGeometry arc = indeterminateArc(t);
            QVERIFY(arc.sweep >= 0.001);
            QVERIFY(arc.sweep <= 3 * std::numbers::pi / 2 + 1e-9);
        }
        // At the middle of a path cycle the head has run ahead and the tail not yet started.
        QVERIFY(std::abs(indeterminateArc(0.5 / 2222).sweep - 3 * std::numbers::pi / 2) < 1e-6);
    }
};

#include "tst_ui_parts.moc"

} // namespace QL_FILE_SCOPE

// The macro defines the global `main`, so it stands outside the namespace and names the class in
// full.
QTEST_MAIN(QL_FILE_SCOPE::TestUiParts)
