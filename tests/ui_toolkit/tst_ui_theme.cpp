#include "ql_ui_toolkit/color_math.h"
#include "ql_ui_toolkit/component_themes.h"
#include "ql_ui_toolkit/ql_colors.h"
#include "ql_ui_toolkit/ql_theme_data.h"
#include "ql_ui_toolkit/text_theme.h"

#include <QTest>

#include <functional>

using namespace ql::ui;

namespace {
using S = QLState;
constexpr quint64 kDefault = 0x1'0000'0000ULL; // marks "the component's own default"

QString hex(QRgb color)
{
    return QStringLiteral("0x%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}
} // namespace

/// Colour constants, the opacity and blend rules, the theme-wide values, the desktop adjustments and
/// the state tables of the component themes.
class TestUiTheme : public QObject {
    Q_OBJECT

private slots:
    void colorConstants_data()
    {
        QTest::addColumn<QRgb>("actual");
        QTest::addColumn<QRgb>("expected");
        QTest::newRow("outlineLight: primary at 10 %") << QLColors::outlineLight() << QRgb(0x1A1D64E8);
        QTest::newRow("outlineVariantLight at 3 %") << QLColors::outlineVariantLight() << QRgb(0x0868758F);
        QTest::newRow("outlineVariantDark") << QLColors::outlineVariantDark() << QRgb(0x1AFFFFFF);
        QTest::newRow("outlineLight48") << QLColors::outlineLight48() << QRgb(0x7A1D64E8);
        QTest::newRow("outlineDark44") << QLColors::outlineDark44() << QRgb(0x703D7AEB);
        QTest::newRow("lightSurface blend") << QLColors::lightSurface() << QRgb(0xFFF6F8FE);
        QTest::newRow("darkSurface blend") << QLColors::darkSurface() << QRgb(0xFF0A101C);
        QTest::newRow("surfaceContainerLight") << QLColors::surfaceContainerLight() << QRgb(0xFFECF1FB);
        QTest::newRow("surfaceContainerDark") << QLColors::surfaceContainerDark() << QRgb(0xFF0F1726);
        QTest::newRow("lightSurfaceDim") << QLColors::lightSurfaceDim() << QRgb(0xFFC5CCDC);
        QTest::newRow("darkSurfaceDim: other input") << QLColors::darkSurfaceDim() << QRgb(0xFF090D14);
        QTest::newRow("disabledTextLight at 38 %") << QLColors::disabledTextLight() << QRgb(0x610A0D14);
        QTest::newRow("disabledTextDark") << QLColors::disabledTextDark() << QRgb(0x61E5E8EF);
    }
    void colorConstants()
    {
        QFETCH(QRgb, actual);
        QFETCH(QRgb, expected);
        QCOMPARE(hex(actual), hex(expected));
    }

    void opacityToAlpha_data()
    {
        QTest::addColumn<double>("opacity");
        QTest::addColumn<int>("alpha");
        QTest::newRow("10 % (25.5 rounds up)") << 0.1 << 0x1A;
        QTest::newRow("38 %") << 0.38 << 0x61;
        QTest::newRow("30 % (76.5: half away from zero)") << 0.3 << 77;
        QTest::newRow("half") << 0.5 << 128;
        QTest::newRow("elevation tint 6.5 %") << 0.065 << 17;
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("negative clamps") << -0.2 << 0;
        QTest::newRow("above one clamps") << 1.5 << 255;
    }
    void opacityToAlpha()
    {
        QFETCH(double, opacity);
        QFETCH(int, alpha);
        QCOMPARE(alphaForOpacity(opacity), alpha);
        QCOMPARE(qAlpha(withOpacity(0xFF123456, opacity)), alpha);
        QCOMPARE(withOpacity(0xFF123456, opacity) & 0xFFFFFF, QRgb(0x123456));
    }

    void blendEnds()
    {
        QCOMPARE(hex(blend(0xFF1D64E8, 0xFFFFFFFF, 0)), hex(QRgb(0xFFFFFFFF)));
        QCOMPARE(hex(blend(0xFF1D64E8, 0xFFFFFFFF, 255)), hex(QRgb(0xFF1D64E8)));
        QCOMPARE(hex(blend(0xFF1D64E8, 0xFFFFFFFF, 300)), hex(QRgb(0xFF1D64E8)));
    }

    void themeWideValues()
    {
        const ThemeData light = QLThemeData::light();
        const ThemeData dark = QLThemeData::dark();
        QCOMPARE(hex(light.disabledColor), hex(QRgb(0x610A0D14)));
        QCOMPARE(hex(dark.disabledColor), hex(QRgb(0x61E5E8EF)));
        QCOMPARE(hex(light.shadowColor), hex(QRgb(0x0C0A0D14)));
        QCOMPARE(hex(dark.indicatorColor), hex(QRgb(0x26E5E8EF)));
        QCOMPARE(hex(dark.colorScheme.outline), hex(QRgb(0x333D7AEB)));
        QCOMPARE(hex(light.dialogBackground), hex(QRgb(0xFFF6F8FE)));
        QCOMPARE(hex(dark.drawerBackground), hex(QRgb(0xFF0F1726)));
        QCOMPARE(light.primaryColor, light.colorScheme.primary);
        QCOMPARE(hex(dark.colorScheme.secondaryContainer), hex(dark.colorScheme.onSecondaryContainer));
        QCOMPARE(dark.colorScheme.tertiary, dark.colorScheme.secondary);
        QCOMPARE(light.colorScheme.inverseSurface, light.colorScheme.onSurface);
        QCOMPARE(light.fontFamily, QStringLiteral("Inter"));
    }

    void desktopAdjustments_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QRgb>("cardColor");
        QTest::newRow("light") << false << QRgb(0xFFEFF4FD);
        QTest::newRow("dark") << true << QRgb(0xFF0F1522);
    }
    void desktopAdjustments()
    {
        QFETCH(bool, dark);
        QFETCH(QRgb, cardColor);
        const ThemeData base = dark ? QLThemeData::dark() : QLThemeData::light();
        const ThemeData desktop = overrideTheme(base, true);
        const ComponentTheme& card = desktop.component(QStringLiteral("card"));
        QCOMPARE(hex(*card.resolve(QStringLiteral("color"), 0)->color), hex(cardColor));
        QVERIFY2(!card.resolve(QStringLiteral("border"), 0), "the desktop card has no border line");
        QCOMPARE(card.values.value(QStringLiteral("elevation")).toInt(), 0);
        QCOMPARE(card.values.value(QStringLiteral("clip")).toString(), QStringLiteral("antiAlias"));
        QCOMPARE(desktop.component(QStringLiteral("appBar")).values.value(QStringLiteral("iconSize")).toInt(), 18);
        QCOMPARE(desktop.component(QStringLiteral("popupMenu")).values.value(QStringLiteral("position")).toString(),
                 QStringLiteral("under"));

        const ThemeData phone = overrideTheme(base, false);
        QCOMPARE(phone.component(QStringLiteral("appBar")).values.value(QStringLiteral("iconSize")).toInt(), 24);
        QVERIFY(phone.component(QStringLiteral("card")).resolve(QStringLiteral("border"), 0));
        const ComponentTheme& appBar = base.component(QStringLiteral("appBar"));
        QCOMPARE(appBar.values.value(QStringLiteral("elevation")).toInt(), 0);
        QCOMPARE(appBar.values.value(QStringLiteral("centerTitle")).toBool(), true);
    }

    void stateRules_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<unsigned>("states");
        QTest::addColumn<quint64>("expected");
        QTest::addColumn<double>("width");
        const auto row = [](const char* name, const char* component, const char* property, bool dark,
                            unsigned states, quint64 expected, double width = 1) {
            QTest::newRow(name) << QString::fromLatin1(component) << QString::fromLatin1(property) << dark
                                << states << expected << width;
        };
        row("label: disabled wins over error and focus", "inputDecoration", "label", false,
            S::Disabled | S::Error | S::Focused, 0x610A0D14);
        row("label: error wins over focus", "inputDecoration", "label", false, S::Error | S::Focused, 0xFFB3261E);
        row("label: hovered", "inputDecoration", "label", false, S::Hovered, 0xFF1D64E8);
        row("label dark: focused", "inputDecoration", "label", true, S::Focused, 0xFF5E90EF);
        row("label: idle", "inputDecoration", "label", false, 0, 0xFF2D3648);
        row("border light: focused same as enabled", "inputDecoration", "border", false, S::Focused, 0xFF1D64E8);
        row("border dark: 32 % outline variant", "inputDecoration", "border", true, 0, 0x52FFFFFF);
        row("border dark disabled: page colour", "inputDecoration", "border", true, S::Disabled, 0xFF0A0D14);
        row("border light disabled: outline at 48 %", "inputDecoration", "border", false, S::Disabled, 0x7A1D64E8);
        row("fill dark disabled", "inputDecoration", "fill", true, S::Disabled, 0xFF081D42);
        row("prefix icon: error before disabled", "inputDecoration", "prefixSuffixIcon", false,
            S::Disabled | S::Error, 0xFFB3261E);
        row("chip border idle", "chip", "border", false, 0, 0xFFC0C6D3);
        row("chip border selected: default", "chip", "border", false, S::Selected, kDefault);
        row("chip border pressed: default", "chip", "border", true, S::Pressed, kDefault);
        row("chip dark background at 12 %", "chip", "background", true, 0, 0x1F2D3648);
        row("switch thumb dark disabled+selected", "switch", "thumb", true, S::Disabled | S::Selected, 0x61081D42);
        row("switch thumb dark disabled", "switch", "thumb", true, S::Disabled, 0x61C0C6D3);
        row("switch track light idle", "switch", "track", false, 0, 0x1A1D64E8);
        row("switch track outline disabled: default", "switch", "trackOutline", false, S::Disabled, kDefault);
        row("checkbox border selected+disabled: default", "checkbox", "border", false,
            S::Selected | S::Disabled, kDefault);
        row("checkbox border disabled, width 2", "checkbox", "border", false, S::Disabled, 0x610A0D14, 2);
        row("checkbox fill disabled: primary at 38 %", "checkbox", "fill", true, S::Disabled, 0x615E90EF);
        row("outlined border disabled wins over error", "outlinedButton", "border", false,
            S::Disabled | S::Error, 0x1F0A0D14);
        row("outlined border error, width 1.5", "outlinedButton", "border", true, S::Error, 0xFFF2B8B5, 1.5);
        row("outlined foreground light: default", "outlinedButton", "foreground", false, 0, kDefault);
        row("outlined foreground dark: white", "outlinedButton", "foreground", true, 0, 0xFFFFFFFF);
        row("elevated overlay hovered", "elevatedButton", "overlay", false, S::Hovered, 0x0DFFFFFF);
        row("elevated overlay focused dark", "elevatedButton", "overlay", true, S::Focused, 0x26081D42);
        row("elevated background disabled", "elevatedButton", "background", true, S::Disabled, 0x1FE5E8EF);
        row("time hint dark disabled: light colour", "timePicker", "inputHint", true, S::Disabled, 0x610A0D14);
        row("time hint dark idle", "timePicker", "inputHint", true, 0, 0xFF818CA2);
        row("time border focused error, width 2", "timePicker", "inputBorder", false,
            S::Error | S::Focused, 0xFFB3261E, 2);
        row("navigation icon selected dark", "navigationRail", "icon", true, S::Selected, 0xFFDEDDF2);
        row("segmented selected dark", "segmentedButton", "background", true, S::Selected, 0xFF0C2B63);
        row("segmented idle: default", "segmentedButton", "background", true, 0, kDefault);
        row("menu dark border width 2", "menu", "border", true, 0, 0xFF113985, 2);
        row("dropdown error text", "dropdownMenu", "text", false, S::Error, 0xFF818CA2);
    }
    void stateRules()
    {
        QFETCH(QString, component);
        QFETCH(QString, property);
        QFETCH(bool, dark);
        QFETCH(unsigned, states);
        QFETCH(quint64, expected);
        QFETCH(double, width);
        const ThemeData& theme = dark ? darkTheme() : lightTheme();
        const auto value = theme.component(component).resolve(property, states);
        if (expected == kDefault) {
            QVERIFY2(!value || !value->color, "the component's default applies");
        } else {
            QVERIFY2(value && value->color, "a rule gives a colour");
            QCOMPARE(hex(*value->color), hex(QRgb(expected)));
            QCOMPARE(value->width, width);
        }
    }

    void textButtonForeground()
    {
        const ComponentTheme custom = lightTextButtonTheme(0xFF0A0D14);
        for (unsigned states : {0u, unsigned(S::Hovered), unsigned(S::Pressed | S::Focused)})
            QCOMPARE(hex(*custom.resolve(QStringLiteral("foreground"), states)->color), hex(QRgb(0xFF0A0D14)));
        QCOMPARE(hex(*custom.resolve(QStringLiteral("foreground"), S::Disabled)->color), hex(QRgb(0x610A0D14)));
        QCOMPARE(hex(*darkTextButtonTheme().resolve(QStringLiteral("foreground"), 0)->color),
                 hex(QRgb(0xFF5E90EF)));
        QCOMPARE(hex(*darkCardTheme(0xFF112233).resolve(QStringLiteral("border"), 0)->color),
                 hex(QRgb(0xFF112233)));
        QCOMPARE(lightInputDecorationTheme(12).values.value(QStringLiteral("radius")).toDouble(), 12.0);
    }

    void textThemesDifferOnlyInColour()
    {
        const TextTheme& light = lightTextTheme();
        const TextTheme& dark = darkTextTheme();
        QCOMPARE(light.styles.size(), std::size_t(15));
        for (const QString& name : TextTheme::styleNames()) {
            TextStyle a = light.style(name);
            TextStyle b = dark.style(name);
            QCOMPARE(hex(a.color), hex(lightTextColor));
            QCOMPARE(hex(b.color), hex(darkTextColor));
            b.color = a.color;
            QVERIFY2(a == b, qPrintable(name));
        }
        const TextStyle& display = light.style(QStringLiteral("displayLarge"));
        QCOMPARE(display.size, 57.0);
        QCOMPARE(*display.letterSpacing, -0.25);
        QVERIFY(!light.style(QStringLiteral("displayMedium")).letterSpacing);
        QCOMPARE(light.style(QStringLiteral("bodyMedium")).height, 1.71);
        const QFont font = light.style(QStringLiteral("labelLarge")).font(QStringLiteral("Inter"));
        QCOMPARE(font.pixelSize(), 14);
        QCOMPARE(font.weight(), QFont::Medium);
    }
};

QTEST_GUILESS_MAIN(TestUiTheme)
#include "tst_ui_theme.moc"
