/*
 * Checks the UI toolkit's colours, theme values and component state rules against literal expected
 * values, using Qt Test. Much of it is table-driven: a function ending in _data fills a table, and
 * the function of the same name without that suffix runs once per row, fetching the columns by
 * name. Some tests build themes through QLThemeData or the component theme functions, while the
 * larger tables read lightTheme() and darkTheme(). Component rules are looked up by component
 * name, property name and a bit mask of states. Colours are mostly compared as hex text, and a
 * missing rule is an expected result in its own right, separate from a transparent colour.
 */
#include "ql_ui_toolkit/color_math.h"
#include "ql_ui_toolkit/component_themes.h"
#include "ql_ui_toolkit/ql_colors.h"
#include "ql_ui_toolkit/ql_theme_data.h"
#include "ql_ui_toolkit/text_theme.h"

#include <QTest>

#include <QColor>

#include <cmath>
#include <functional>
#include <limits>

namespace QL_FILE_SCOPE {

using namespace ql::ui;

namespace {
using S = QLState;
// The value is 2^32, one above the largest QRgb (0xFFFFFFFF), so it cannot collide with a colour.
// Zero would not do as the marker, because fully transparent 0x00000000 is an expected result in
// some rows. This is also why the expected column in stateRules is quint64 and not QRgb.
constexpr quint64 kDefault = 0x1'0000'0000ULL; // marks "the component's own default"

// Colours pass through here before QCOMPARE so that a failure prints readable channels instead of
// a decimal integer. Padding to eight digits keeps a small alpha visible: 0x0868758F does not lose
// its leading zero. toUpper() also turns the prefix into "0X", which does no harm as long as both
// sides of a comparison go through this function.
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
        // Column names and types are a contract with the test function: QFETCH looks a column up
        // by its variable name, and the streamed values must have exactly the column's type. That
        // is why the literals below are wrapped in QRgb(); a bare 0x1A1D64E8 would be an int.
        QTest::addColumn<QRgb>("actual");
        QTest::addColumn<QRgb>("expected");
        // The alpha byte comes from the opacity: 0.1 × 255 = 25.5, which rounds to 26 = 0x1A, in
        // front of the unchanged primary RGB 1D64E8.
        QTest::newRow("outlineLight: primary at 10 %") << QLColors::outlineLight() << QRgb(0x1A1D64E8);
        // 0.03 × 255 = 7.65 rounds to 8 = 0x08.
        QTest::newRow("outlineVariantLight at 3 %") << QLColors::outlineVariantLight() << QRgb(0x0868758F);
        QTest::newRow("outlineVariantDark") << QLColors::outlineVariantDark() << QRgb(0x1AFFFFFF);
        // The number in the name is the opacity in percent: 0.48 × 255 = 122.4 gives 0x7A. For
        // outlineDark44, 0.44 × 255 = 112.2 gives 0x70.
        QTest::newRow("outlineLight48") << QLColors::outlineLight48() << QRgb(0x7A1D64E8);
        QTest::newRow("outlineDark44") << QLColors::outlineDark44() << QRgb(0x703D7AEB);
        // The surface rows from here down to the dim ones expect alpha 0xFF: these colours are
        // already mixed down to opaque values, unlike the outline colours, which stay translucent.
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

    // The expected alpha is opacity × 255, rounded to the nearest integer and held within 0 to
    // 255. The rows cover both the exact halves and the inputs outside 0 to 1.
    void opacityToAlpha_data()
    {
        QTest::addColumn<double>("opacity");
        QTest::addColumn<int>("alpha");
        QTest::newRow("10 % (25.5 rounds up)") << 0.1 << 0x1A;
        QTest::newRow("38 %") << 0.38 << 0x61;
        // This row tells the rounding modes apart. Rounding halves to the even neighbour would
        // also give 26 for 25.5 and 128 for 127.5, but it would give 76 for 76.5, not 77.
        QTest::newRow("30 % (76.5: half away from zero)") << 0.3 << 77;
        QTest::newRow("half") << 0.5 << 128;
        QTest::newRow("elevation tint 6.5 %") << 0.065 << 17;
        QTest::newRow("zero") << 0.0 << 0;
        QTest::newRow("negative clamps") << -0.2 << 0;
        // Without the clamp, 1.5 × 255 = 382.5 would not fit in the eight alpha bits.
        QTest::newRow("above one clamps") << 1.5 << 255;
    }
    void opacityToAlpha()
    {
        QFETCH(double, opacity);
        QFETCH(int, alpha);
        QCOMPARE(alphaForOpacity(opacity), alpha);
        // withOpacity must agree with alphaForOpacity and replace the alpha of its input, not
        // scale it. The next check masks off the top byte to show that the RGB part comes through
        // untouched.
        QCOMPARE(qAlpha(withOpacity(0xFF123456, opacity)), alpha);
        QCOMPARE(withOpacity(0xFF123456, opacity) & 0xFFFFFF, QRgb(0x123456));
    }

    // Pins the argument order and the two ends of the mix: alpha 0 gives the second colour, alpha
    // 255 gives the first. At 300 the result is still exactly the first colour, so an alpha above
    // 255 acts like 255 and does not overshoot.
    void blendEnds()
    {
        QCOMPARE(hex(blend(0xFF1D64E8, 0xFFFFFFFF, 0)), hex(QRgb(0xFFFFFFFF)));
        QCOMPARE(hex(blend(0xFF1D64E8, 0xFFFFFFFF, 255)), hex(QRgb(0xFF1D64E8)));
        QCOMPARE(hex(blend(0xFF1D64E8, 0xFFFFFFFF, 300)), hex(QRgb(0xFF1D64E8)));
    }

    // Works on themes taken straight from QLThemeData, whereas themeWideColours reads lightTheme()
    // and darkTheme(). Besides literal colours it pins relations between roles, so changing one
    // role of a pair alone makes the test fail.
    void themeWideValues()
    {
        const ThemeData light = QLThemeData::light();
        const ThemeData dark = QLThemeData::dark();
        QCOMPARE(hex(light.disabledColor), hex(QRgb(0x610A0D14)));
        QCOMPARE(hex(dark.disabledColor), hex(QRgb(0x61E5E8EF)));
        QCOMPARE(hex(light.shadowColor), hex(QRgb(0x0C0A0D14)));
        QCOMPARE(hex(dark.indicatorColor), hex(QRgb(0x26E5E8EF)));
        // 0x33 is 51, which is 20 % of 255, over the RGB 3D7AEB. The light scheme's outline has 10
        // % instead.
        QCOMPARE(hex(dark.colorScheme.outline), hex(QRgb(0x333D7AEB)));
        QCOMPARE(hex(light.dialogBackground), hex(QRgb(0xFFF6F8FE)));
        QCOMPARE(hex(dark.drawerBackground), hex(QRgb(0xFF0F1726)));
        // These checks compare two fields of the theme with each other and not with a literal, so
        // they go on holding if the shared colour is changed in both places.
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
    // Takes one base theme through overrideTheme with the flag on and off, and compares what the
    // two results hold. The flag decides the card border and the app bar icon size; the base is
    // then read for values of its own.
    void desktopAdjustments()
    {
        QFETCH(bool, dark);
        QFETCH(QRgb, cardColor);
        const ThemeData base = dark ? QLThemeData::dark() : QLThemeData::light();
        // The result is a theme of its own and base is const, so the same base can be passed again
        // with false further down without carrying over desktop changes.
        const ThemeData desktop = overrideTheme(base, true);
        const ComponentTheme& card = desktop.component(QStringLiteral("card"));
        // The card gets its own colour here: stateRules expects 0xFFFFFFFF and 0xFF0A0D14 for the
        // same property in lightTheme() and darkTheme().
        QCOMPARE(hex(*card.resolve(QStringLiteral("color"), 0)->color), hex(cardColor));
        // The border rule has to be absent altogether. A rule with a transparent colour or zero
        // width would still resolve to a value and fail this check.
        QVERIFY2(!card.resolve(QStringLiteral("border"), 0), "the desktop card has no border line");
        QCOMPARE(card.values.value(QStringLiteral("elevation")).toInt(), 0);
        QCOMPARE(card.values.value(QStringLiteral("clip")).toString(), QStringLiteral("antiAlias"));
        QCOMPARE(desktop.component(QStringLiteral("appBar")).values.value(QStringLiteral("iconSize")).toInt(), 18);
        QCOMPARE(desktop.component(QStringLiteral("popupMenu")).values.value(QStringLiteral("position")).toString(),
                 QStringLiteral("under"));

        // The counterpart to the desktop checks: the icon size is 24 instead of 18 and the card
        // border resolves again. Without it, a theme that ignored the flag and applied the desktop
        // values everywhere would pass.
        const ThemeData phone = overrideTheme(base, false);
        QCOMPARE(phone.component(QStringLiteral("appBar")).values.value(QStringLiteral("iconSize")).toInt(), 24);
        QVERIFY(phone.component(QStringLiteral("card")).resolve(QStringLiteral("border"), 0));
        const ComponentTheme& appBar = base.component(QStringLiteral("appBar"));
        QCOMPARE(appBar.values.value(QStringLiteral("elevation")).toInt(), 0);
        QCOMPARE(appBar.values.value(QStringLiteral("centerTitle")).toBool(), true);
    }

    // Each row asks one component property for its value under a set of states OR-ed together.
    // Rows with several states fix which one wins, and that order differs between properties, so a
    // change to one property's rules should not be copied to another without checking its rows.
    void stateRules_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("property");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<unsigned>("states");
        QTest::addColumn<quint64>("expected");
        QTest::addColumn<double>("width");
        // The helper takes the expected colour as quint64, so that both colour literals and
        // kDefault fit, and turns the Latin-1 names into the QString the columns need. Width
        // defaults to 1, so only rows with another line width spell it out; for kDefault rows it
        // is not compared.
        const auto row = [](const char* name, const char* component, const char* property, bool dark, unsigned states,
                            quint64 expected, double width = 1) {
            QTest::newRow(name) << QString::fromLatin1(component) << QString::fromLatin1(property) << dark << states << expected
                                << width;
        };
        // The label checks disabled first, then error, then focus. With all three set, the result
        // is the disabled colour at 38 % (0x61); with disabled removed, the next row gets the
        // error red.
        row("label: disabled wins over error and focus", "inputDecoration", "label", false, S::Disabled | S::Error | S::Focused,
            0x610A0D14);
        row("label: error wins over focus", "inputDecoration", "label", false, S::Error | S::Focused, 0xFFB3261E);
        row("label: hovered", "inputDecoration", "label", false, S::Hovered, 0xFF1D64E8);
        row("label dark: focused", "inputDecoration", "label", true, S::Focused, 0xFF5E90EF);
        row("label: idle", "inputDecoration", "label", false, 0, 0xFF2D3648);
        row("border light: focused same as enabled", "inputDecoration", "border", false, S::Focused, 0xFF1D64E8);
        // 0.32 × 255 = 81.6 rounds to 82 = 0x52, over the white of the dark outline variant.
        row("border dark: 32 % outline variant", "inputDecoration", "border", true, 0, 0x52FFFFFF);
        row("border dark disabled: page colour", "inputDecoration", "border", true, S::Disabled, 0xFF0A0D14);
        row("border light disabled: outline at 48 %", "inputDecoration", "border", false, S::Disabled, 0x7A1D64E8);
        row("fill dark disabled", "inputDecoration", "fill", true, S::Disabled, 0xFF081D42);
        // The order is the reverse of the label's: the same Disabled | Error mask gives the opaque
        // error red here, where the label and the hint give the 38 % disabled colour. The input
        // border also puts error first.
        row("prefix icon: error before disabled", "inputDecoration", "prefixSuffixIcon", false, S::Disabled | S::Error,
            0xFFB3261E);
        row("chip border idle", "chip", "border", false, 0, 0xFFC0C6D3);
        // Selected and pressed chips have no border colour from the theme, so the component's own
        // applies. Hovering does not count as such a state: the dark hovered row further down
        // still gets the idle border.
        row("chip border selected: default", "chip", "border", false, S::Selected, kDefault);
        row("chip border pressed: default", "chip", "border", true, S::Pressed, kDefault);
        // 0.12 × 255 = 30.6 rounds to 31 = 0x1F.
        row("chip dark background at 12 %", "chip", "background", true, 0, 0x1F2D3648);
        // Both bits matter together. Selected alone gives 0xFF081D42 in the dark theme, and adding
        // disabled keeps that RGB at 38 %; disabled alone fades a different colour, C0C6D3.
        row("switch thumb dark disabled+selected", "switch", "thumb", true, S::Disabled | S::Selected, 0x61081D42);
        row("switch thumb dark disabled", "switch", "thumb", true, S::Disabled, 0x61C0C6D3);
        row("switch track light idle", "switch", "track", false, 0, 0x1A1D64E8);
        row("switch track outline disabled: default", "switch", "trackOutline", false, S::Disabled, kDefault);
        // Selected takes precedence over disabled here: with both set there is no theme border,
        // while disabled alone gives a coloured border of width 2.
        row("checkbox border selected+disabled: default", "checkbox", "border", false, S::Selected | S::Disabled, kDefault);
        row("checkbox border disabled, width 2", "checkbox", "border", false, S::Disabled, 0x610A0D14, 2);
        // The disabled fill is the dark primary 5E90EF with alpha 0x61. When the box is not
        // disabled, even a selected one, the theme gives no fill colour, as the "checkbox fill
        // idle" row shows.
        row("checkbox fill disabled: primary at 38 %", "checkbox", "fill", true, S::Disabled, 0x615E90EF);
        // A disabled outlined button uses 12 % (0x1F) for its border but 38 % (0x61) for its text.
        // An error thickens the border to 1.5, but only when disabled does not win, hence the
        // default width of 1 in this row.
        row("outlined border disabled wins over error", "outlinedButton", "border", false, S::Disabled | S::Error, 0x1F0A0D14);
        row("outlined border error, width 1.5", "outlinedButton", "border", true, S::Error, 0xFFF2B8B5, 1.5);
        row("outlined foreground light: default", "outlinedButton", "foreground", false, 0, kDefault);
        row("outlined foreground dark: white", "outlinedButton", "foreground", true, 0, 0xFFFFFFFF);
        // The overlay strength depends on the state: hovered is 5 % (12.75 rounds to 13 = 0x0D),
        // focused is 15 % (38.25 rounds to 38 = 0x26) and pressed is 12 % (0x1F).
        row("elevated overlay hovered", "elevatedButton", "overlay", false, S::Hovered, 0x0DFFFFFF);
        row("elevated overlay focused dark", "elevatedButton", "overlay", true, S::Focused, 0x26081D42);
        row("elevated background disabled", "elevatedButton", "background", true, S::Disabled, 0x1FE5E8EF);
        // The dark theme expects the light theme's disabled colour 0A0D14 for this hint, not the
        // E5E8EF that the other dark disabled texts use. Sharing one disabled colour across the
        // dark theme would break this row.
        row("time hint dark disabled: light colour", "timePicker", "inputHint", true, S::Disabled, 0x610A0D14);
        row("time hint dark idle", "timePicker", "inputHint", true, 0, 0xFF818CA2);
        // Focus and error combine instead of one hiding the other: the error supplies the colour
        // and the focus supplies the width of 2. Error alone keeps width 1, as the "time border
        // error dark" row shows.
        row("time border focused error, width 2", "timePicker", "inputBorder", false, S::Error | S::Focused, 0xFFB3261E, 2);
        row("navigation icon selected dark", "navigationRail", "icon", true, S::Selected, 0xFFDEDDF2);
        row("segmented selected dark", "segmentedButton", "background", true, S::Selected, 0xFF0C2B63);
        row("segmented idle: default", "segmentedButton", "background", true, 0, kDefault);
        // The menu border differs in kind between the themes: here it is an opaque line of width
        // 2, in the light theme a transparent one of width 0.
        row("menu dark border width 2", "menu", "border", true, 0, 0xFF113985, 2);
        // The dropdown's error text is grey, not the error red. It has the same values as the
        // input hint's idle colour: 0xFF818CA2 in light and 0xFF9AA3B5 in dark.
        row("dropdown error text", "dropdownMenu", "text", false, S::Error, 0xFF818CA2);
        row("border: error wins over disabled", "inputDecoration", "border", false, S::Disabled | S::Error, 0xFFB3261E);
        row("border dark: focused error", "inputDecoration", "border", true, S::Error | S::Focused, 0xFFF2B8B5);
        // Some rows called idle pass a state on purpose, here Focused. They show that this state
        // has no rule of its own and falls through to the idle value.
        row("fill light idle", "inputDecoration", "fill", false, S::Focused, 0xFFFFFFFF);
        row("fill light disabled", "inputDecoration", "fill", false, S::Disabled, 0xFFDFE9FC);
        row("fill dark idle", "inputDecoration", "fill", true, 0, 0xFF0A0D14);
        row("label dark idle", "inputDecoration", "label", true, 0, 0xFFC0C6D3);
        row("label dark: disabled wins", "inputDecoration", "label", true, S::Disabled | S::Error, 0x61E5E8EF);
        row("hint: disabled wins over error", "inputDecoration", "hint", false, S::Disabled | S::Error, 0x610A0D14);
        row("hint: focus keeps the idle colour", "inputDecoration", "hint", false, S::Focused, 0xFF818CA2);
        row("hint dark idle", "inputDecoration", "hint", true, S::Hovered, 0xFF9AA3B5);
        row("hint dark error", "inputDecoration", "hint", true, S::Error, 0xFFF2B8B5);
        row("error text dark", "inputDecoration", "errorText", true, 0, 0xFFF2B8B5);
        row("prefix icon dark idle", "inputDecoration", "prefixSuffixIcon", true, 0, 0xFFF2F3F7);
        row("prefix icon light disabled", "inputDecoration", "prefixSuffixIcon", false, S::Disabled, 0x610A0D14);
        row("badge light", "badge", "background", false, 0, 0xFFB3261E);
        row("badge dark", "badge", "background", true, 0, 0xFFF2B8B5);
        row("card light colour", "card", "color", false, 0, 0xFFFFFFFF);
        // The same value as outlineVariantLight(), the outline variant at 3 %.
        row("card light border", "card", "border", false, 0, 0x0868758F);
        row("card dark colour", "card", "color", true, 0, 0xFF0A0D14);
        // 20 % of 255 is exactly 51 = 0x33, so no rounding is involved.
        row("card dark border: 0xFF9EBDF5 at 20 %", "card", "border", true, 0, 0x339EBDF5);
        row("icon light: primary", "icon", "color", false, 0, 0xFF1D64E8);
        row("icon dark: primary", "icon", "color", true, 0, 0xFF5E90EF);
        row("menu light background", "menu", "background", false, 0, 0xFFFFFFFF);
        row("menu dark background", "menu", "background", true, 0, 0xFF0F1726);
        // 0.25 × 255 = 63.75 rounds to 64 = 0x40, over each theme's own primary.
        row("menu light shadow: primary at 25 %", "menu", "shadow", false, 0, 0x401D64E8);
        row("menu dark shadow: primary at 25 %", "menu", "shadow", true, 0, 0x405E90EF);
        // Not the same as kDefault: a rule must exist and give colour 0 with width 0, which
        // switches the line off. If the rule were removed, the component's own border would come
        // back and this row would fail.
        row("menu light border: none", "menu", "border", false, 0, 0x00000000, 0);
        row("dropdown idle text dark", "dropdownMenu", "text", true, 0, 0xFFF2F3F7);
        row("dropdown idle text light", "dropdownMenu", "text", false, S::Focused, 0xFF13151C);
        row("dropdown disabled wins over error", "dropdownMenu", "text", true, S::Disabled | S::Error, 0x61E5E8EF);
        row("dropdown error text dark", "dropdownMenu", "text", true, S::Error, 0xFF9AA3B5);
        // The selected state leaves this property unchanged. The selected look is held in the
        // separate selectedBackground property, which the next rows query without state bits.
        row("chip light background", "chip", "background", false, S::Selected, 0xFFE5E8EF);
        row("chip light selected background", "chip", "selectedBackground", false, 0, 0xFFECF2FD);
        row("chip dark selected background", "chip", "selectedBackground", true, 0, 0xFF113985);
        row("chip dark border idle", "chip", "border", true, S::Hovered, 0xFF9AA3B5);
        row("dialog light shadow", "dialog", "shadow", false, 0, 0x401D64E8);
        // Only the light dialog sets a shadow colour; the dark one leaves it to the component.
        row("dialog dark shadow: default", "dialog", "shadow", true, 0, kDefault);
        row("segmented selected light", "segmentedButton", "background", false, S::Selected, 0xFFBED3F8);
        row("segmented overlay light", "segmentedButton", "overlay", false, S::Pressed, 0xFFDFE9FC);
        row("segmented overlay dark", "segmentedButton", "overlay", true, 0, 0xFF113985);
        // The segmented button's borders match outlineLight48() and outlineDark44(), at 48 % and
        // 44 %, and the selected state does not alter the light one.
        row("segmented border light", "segmentedButton", "border", false, S::Selected, 0x7A1D64E8);
        row("segmented border dark", "segmentedButton", "border", true, 0, 0x703D7AEB);
        row("snack bar light background", "snackBar", "background", false, 0, 0xFF7EA6F2);
        row("snack bar dark background", "snackBar", "background", true, 0, 0xFF081D42);
        row("snack bar light content", "snackBar", "content", false, 0, 0xFFF2F3F7);
        row("snack bar dark content", "snackBar", "content", true, 0, 0xFFF2F3F7);
        row("snack bar light action", "snackBar", "action", false, 0, 0xFF1547A6);
        row("snack bar dark action", "snackBar", "action", true, 0, 0xFF5E90EF);
        row("snack bar close icon", "snackBar", "closeIcon", true, 0, 0xFFF2F3F7);
        row("banner light content", "banner", "content", false, 0, 0xFF0A0D14);
        row("banner dark content", "banner", "content", true, 0, 0xFFE5E8EF);
        row("navigation bar light background", "navigationBar", "background", false, 0, 0xFFECF1FB);
        row("navigation rail dark background", "navigationRail", "background", true, 0, 0xFF0F1726);
        row("navigation drawer light background", "navigationDrawer", "background", false, 0, 0xFFECF1FB);
        row("navigation indicator light", "navigationBar", "indicator", false, 0, 0xFFDEDDF2);
        row("navigation indicator dark", "navigationDrawer", "indicator", true, 0, 0xFF383766);
        row("navigation icon selected light", "navigationBar", "icon", false, S::Selected, 0xFF0B0B14);
        row("navigation icon idle light", "navigationBar", "icon", false, 0, 0xFF2D3648);
        row("navigation icon idle dark", "navigationDrawer", "icon", true, 0, 0xFFC0C6D3);
        // On the navigation bar and the rail the label takes the same colour as the icon for the
        // same state. The drawer is the exception, with no label rule at all, as the row two lines
        // down checks.
        row("navigation bar label follows the icon", "navigationBar", "label", true, S::Selected, 0xFFDEDDF2);
        row("navigation rail label idle", "navigationRail", "label", false, 0, 0xFF2D3648);
        row("navigation drawer label: default", "navigationDrawer", "label", false, 0, kDefault);
        row("fab background light", "floatingActionButton", "background", false, 0, 0xFF1547A6);
        row("fab foreground dark", "floatingActionButton", "foreground", true, 0, 0xFFFFFFFF);
        row("fab splash light", "floatingActionButton", "splash", false, 0, 0x1F0A0D14);
        row("fab splash dark", "floatingActionButton", "splash", true, 0, 0x1F081D42);
        row("list tile icon light", "listTile", "icon", false, 0, 0xFF818CA2);
        row("list tile icon dark", "listTile", "icon", true, 0, 0xFF9AA3B5);
        row("list tile light", "listTile", "tile", false, 0, 0xFFF6F8FE);
        row("list tile selected dark", "listTile", "selectedTile", true, 0, 0xFF0A101C);
        row("elevated foreground idle", "elevatedButton", "foreground", true, S::Hovered, 0xFFFFFFFF);
        row("elevated foreground disabled light", "elevatedButton", "foreground", false, S::Disabled, 0x610A0D14);
        row("elevated background light", "elevatedButton", "background", false, 0, 0xFF1D64E8);
        row("elevated background dark", "elevatedButton", "background", true, S::Pressed, 0xFF5E90EF);
        row("elevated background disabled light", "elevatedButton", "background", false, S::Disabled, 0x1F0A0D14);
        row("elevated overlay hovered dark", "elevatedButton", "overlay", true, S::Hovered, 0x0D081D42);
        row("elevated overlay focused light", "elevatedButton", "overlay", false, S::Focused, 0x26FFFFFF);
        row("elevated overlay pressed light", "elevatedButton", "overlay", false, S::Pressed, 0x1F0A0D14);
        row("elevated overlay pressed dark", "elevatedButton", "overlay", true, S::Pressed, 0x1F081D42);
        // Transparent black is a colour the theme sets on purpose, so the rule must resolve here.
        // Returning no colour would mean the component's own overlay instead.
        row("elevated overlay idle: transparent", "elevatedButton", "overlay", false, 0, 0x00000000);
        row("outlined border idle light", "outlinedButton", "border", false, 0, 0xFF1D64E8);
        row("outlined border idle dark", "outlinedButton", "border", true, S::Focused, 0xFF5E90EF);
        row("outlined border disabled dark", "outlinedButton", "border", true, S::Disabled, 0x1FE5E8EF);
        row("outlined border error light, width 1.5", "outlinedButton", "border", false, S::Error, 0xFFB3261E, 1.5);
        row("outlined foreground disabled dark", "outlinedButton", "foreground", true, S::Disabled, 0x61E5E8EF);
        row("text button light: primary", "textButton", "foreground", false, S::Pressed, 0xFF1D64E8);
        row("text button disabled dark", "textButton", "foreground", true, S::Disabled, 0x61E5E8EF);
        row("checkbox fill disabled light", "checkbox", "fill", false, S::Disabled, 0x611D64E8);
        row("checkbox fill idle: default", "checkbox", "fill", false, S::Selected, kDefault);
        row("checkbox check light", "checkbox", "check", false, 0, 0xFFFFFFFF);
        row("checkbox check dark", "checkbox", "check", true, 0, 0xFF0A0D14);
        row("checkbox border idle light, width 2", "checkbox", "border", false, 0, 0xFF2D3648, 2);
        row("checkbox border idle dark, width 2", "checkbox", "border", true, S::Hovered, 0xFFC0C6D3, 2);
        row("checkbox border disabled dark, width 2", "checkbox", "border", true, S::Disabled, 0x61E5E8EF, 2);
        row("switch thumb light disabled+selected", "switch", "thumb", false, S::Disabled | S::Selected, 0xFFFFFFFF);
        row("switch thumb light disabled", "switch", "thumb", false, S::Disabled, 0xFFE5E8EF);
        row("switch thumb light selected", "switch", "thumb", false, S::Selected, 0xFFFFFFFF);
        row("switch thumb dark selected", "switch", "thumb", true, S::Selected | S::Hovered, 0xFF081D42);
        row("switch thumb light idle", "switch", "thumb", false, 0, 0xFF1D64E8);
        row("switch thumb dark idle", "switch", "thumb", true, 0, 0xFF5E90EF);
        // When disabled, the light thumb and track swap colours with the selection: selected is a
        // white thumb on an E5E8EF track, unselected an E5E8EF thumb on a white track. The two
        // must be changed together, or the thumb would vanish against its track.
        row("switch track light disabled+selected", "switch", "track", false, S::Disabled | S::Selected, 0xFFE5E8EF);
        row("switch track dark disabled+selected", "switch", "track", true, S::Disabled | S::Selected, 0x61113985);
        row("switch track light disabled", "switch", "track", false, S::Disabled, 0xFFFFFFFF);
        row("switch track dark disabled", "switch", "track", true, S::Disabled, 0x6168758F);
        row("switch track light selected", "switch", "track", false, S::Selected, 0xFF1D64E8);
        row("switch track dark selected", "switch", "track", true, S::Selected, 0xFF5E90EF);
        row("switch track dark idle", "switch", "track", true, 0, 0xFF0F1726);
        row("switch track outline idle dark", "switch", "trackOutline", true, S::Selected, 0xFF5E90EF);
        row("tab indicator light, width 2", "tabBar", "indicator", false, 0, 0xFF1D64E8, 2);
        row("tab indicator dark, width 2", "tabBar", "indicator", true, 0, 0xFF5E90EF, 2);
        row("tab selected label light", "tabBar", "selectedLabel", false, 0, 0xFF0A0D14);
        row("tab selected label dark", "tabBar", "selectedLabel", true, 0, 0xFFE5E8EF);
        row("tab unselected label light", "tabBar", "unselectedLabel", false, 0, 0xFF2D3648);
        row("tab unselected label dark", "tabBar", "unselectedLabel", true, 0, 0xFFC0C6D3);
        row("time picker background light", "timePicker", "background", false, 0, 0xFFF6F8FE);
        row("time picker background dark", "timePicker", "background", true, 0, 0xFF0A101C);
        // The dial uses the dimmed surface colours, the same values that colorConstants expects
        // from lightSurfaceDim() and darkSurfaceDim().
        row("time dial light", "timePicker", "dial", false, 0, 0xFFC5CCDC);
        row("time dial dark", "timePicker", "dial", true, 0, 0xFF090D14);
        row("time dial hand light: default", "timePicker", "dialHand", false, 0, kDefault);
        // The dark dial hand uses 1D64E8, which is the light scheme's primary, and not the dark
        // scheme's 5E90EF.
        row("time dial hand dark", "timePicker", "dialHand", true, 0, 0xFF1D64E8);
        row("time fields border dark", "timePicker", "hourMinuteBorder", true, 0, 0xFF5E90EF);
        row("day period border light", "timePicker", "dayPeriodBorder", false, 0, 0xFF1D64E8);
        row("day period text light", "timePicker", "dayPeriodText", false, 0, 0xFF0A0D14);
        row("day period text dark", "timePicker", "dayPeriodText", true, 0, 0xFFE5E8EF);
        row("day period selected light", "timePicker", "dayPeriodSelected", false, 0, 0xFFAEC8F7);
        row("day period selected dark", "timePicker", "dayPeriodSelected", true, 0, 0xFF1956C7);
        row("time hint light error", "timePicker", "inputHint", false, S::Error, 0xFFB3261E);
        row("time hint dark error", "timePicker", "inputHint", true, S::Error, 0xFFF2B8B5);
        row("time border enabled dark", "timePicker", "inputBorder", true, 0, 0xFF5E90EF);
        row("time border focused dark, width 2", "timePicker", "inputBorder", true, S::Focused, 0xFF5E90EF, 2);
        row("time border error dark", "timePicker", "inputBorder", true, S::Error, 0xFFF2B8B5);
        // A disabled time field has no border of its own unless there is also an error. In the
        // next row the error is found in spite of the disabled bit and gives the red line, at
        // width 1.
        row("time border disabled: default", "timePicker", "inputBorder", false, S::Disabled, kDefault);
        row("time border disabled with error", "timePicker", "inputBorder", false, S::Disabled | S::Error, 0xFFB3261E);
        row("date picker light", "datePicker", "background", false, 0, 0xFFF6F8FE);
        row("date picker dark", "datePicker", "background", true, 0, 0xFF0A101C);
        row("divider light", "divider", "color", false, 0, 0xFFC0C6D3);
        row("divider dark", "divider", "color", true, 0, 0xFF68758F);
        row("drawer light", "drawer", "background", false, 0, 0xFFECF1FB);
        row("drawer dark", "drawer", "background", true, 0, 0xFF0F1726);
        row("app bar light background", "appBar", "background", false, 0, 0xFFF6F8FE);
        row("app bar dark background", "appBar", "background", true, 0, 0xFF0A101C);
        // 0xDD is 221, about 87 % of 255. The rounding rule tested in opacityToAlpha would turn
        // 0.87 into 222 = 0xDE (from 221.85), so this colour cannot be swapped for one computed
        // from 0.87.
        row("app bar light icons: black at 87 %", "appBar", "icon", false, 0, 0xDD000000);
        row("app bar dark icons", "appBar", "icon", true, 0, 0xFFFFFFFF);
        row("app bar light title", "appBar", "foreground", false, 0, 0xFF000000);
    }
    void stateRules()
    {
        QFETCH(QString, component);
        QFETCH(QString, property);
        QFETCH(bool, dark);
        QFETCH(unsigned, states);
        QFETCH(quint64, expected);
        QFETCH(double, width);
        // The flag picks between the two ready themes, and binding a reference avoids copying a
        // whole theme for every row.
        const ThemeData& theme = dark ? darkTheme() : lightTheme();
        const auto value = theme.component(component).resolve(property, states);
        if (expected == kDefault) {
            // Two cases count as the default: no rule matches, or a rule matches without setting a
            // colour. A rule that carries only a width therefore passes this branch.
            QVERIFY2(!value || !value->color, "the component's default applies");
        } else {
            // QVERIFY2 returns from the test function on failure, so the dereferences below are
            // reached only when a colour is present.
            QVERIFY2(value && value->color, "a rule gives a colour");
            // Narrowing to 32 bits loses nothing, since the one larger value, kDefault, was
            // handled in the branch above.
            QCOMPARE(hex(*value->color), hex(QRgb(expected)));
            QCOMPARE(value->width, width);
        }
    }

    void componentValues_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("dark");
        // The column is a QVariant because the values are numbers, booleans and text. An invalid
        // QVariant() in a row means that the theme must leave the key unset.
        QTest::addColumn<QVariant>("expected");
        const auto row = [](const char* component, const char* key, bool dark, QVariant expected) {
            // The name is built from theme, component and key, so a key tested in both themes
            // still gets two distinct row names.
            const QString name = QStringLiteral("%1 %2 %3")
                                     .arg(QLatin1String(dark ? "dark" : "light"), QLatin1String(component), QLatin1String(key));
            QTest::newRow(qPrintable(name)) << QString::fromLatin1(component) << QString::fromLatin1(key) << dark << expected;
        };
        // Wraps the literal as a QString, the type that the test function looks for when it picks
        // the exact comparison.
        const auto text = [](const char* value) { return QVariant(QString::fromLatin1(value)); };
        row("card", "radius", false, 12);
        row("card", "elevation", true, 2);
        row("inputDecoration", "radius", true, 30);
        row("inputDecoration", "filled", false, true);
        row("inputDecoration", "paddingHorizontal", false, 20);
        row("inputDecoration", "paddingVertical", true, 5);
        row("inputDecoration", "labelStyle", false, text("bodyLarge"));
        row("inputDecoration", "hintStyle", true, text("bodyLarge"));
        row("inputDecoration", "errorStyle", false, text("labelSmall"));
        row("menu", "elevation", false, 20);
        row("menu", "elevation", true, 10);
        row("dropdownMenu", "textStyle", true, text("bodyLarge"));
        row("dropdownMenu", "fieldRadius", false, 30);
        row("chip", "radius", true, 8);
        row("chip", "labelStyle", false, text("labelLarge"));
        row("chip", "brightness", true, text("dark"));
        row("dialog", "radius", true, 28);
        row("dialog", "titleStyle", false, text("headlineSmall"));
        row("dialog", "contentStyle", true, text("bodyLarge"));
        row("dialog", "elevation", false, 4);
        // The light dialog sets an elevation of 4 and the dark one must not set any, which is
        // different from setting 0 as the banner does.
        row("dialog", "elevation", true, QVariant());
        row("snackBar", "radius", false, 8);
        row("snackBar", "contentStyle", true, text("bodyLarge"));
        row("banner", "contentStyle", false, text("bodyMedium"));
        row("banner", "elevation", true, 0);
        row("navigationBar", "labelStyle", false, text("labelSmall"));
        row("navigationRail", "labelStyle", true, text("labelSmall"));
        row("navigationDrawer", "labelStyle", false, QVariant());
        row("floatingActionButton", "radius", true, 36);
        row("floatingActionButton", "extendedPadding", false, 16);
        row("floatingActionButton", "extendedTextStyle", false, text("labelLarge"));
        row("elevatedButton", "elevation", true, 0);
        row("elevatedButton", "minHeight", false, 40);
        row("elevatedButton", "radius", false, 20);
        row("outlinedButton", "minWidth", true, 40);
        row("outlinedButton", "radius", true, 20);
        row("textButton", "minHeight", false, 40);
        row("textButton", "radius", true, 20);
        row("checkbox", "radius", false, 2);
        row("tabBar", "labelStyle", true, text("titleSmall"));
        row("tabBar", "selectedLabelWeight", false, 700);
        row("tabBar", "indicatorSize", false, text("tab"));
        row("timePicker", "radius", true, 8);
        row("timePicker", "inputGapPadding", false, 4);
        row("timePicker", "inputErrorFontSize", false, 0);
        row("timePicker", "inputContentPadding", true, 0);
        row("timePicker", "inputHintStyle", false, text("displayMedium"));
        row("divider", "space", true, 16);
        row("appBar", "elevation", false, 0);
        row("appBar", "scrolledUnderElevation", true, 0);
        row("appBar", "centerTitle", true, true);
    }
    void componentValues()
    {
        QFETCH(QString, component);
        QFETCH(QString, key);
        QFETCH(bool, dark);
        QFETCH(QVariant, expected);
        const ThemeData& theme = dark ? darkTheme() : lightTheme();
        const QVariant actual = theme.component(component).values.value(key);
        // Three kinds of expectation are told apart: an invalid value means the key is absent,
        // text and booleans are compared as they are, and numbers are compared as double so that
        // an int 12 in the table matches a stored 12.0.
        if (!expected.isValid()) {
            QVERIFY2(!actual.isValid(), "the component's default applies");
        } else if (expected.typeId() == QMetaType::QString || expected.typeId() == QMetaType::Bool) {
            QCOMPARE(actual, expected);
        } else {
            // An absent key would convert to 0.0, so without this check rows that expect 0, such
            // as the banner's elevation, would pass although the theme sets nothing.
            QVERIFY2(actual.isValid(), "the theme sets it");
            QCOMPARE(actual.toDouble(), expected.toDouble());
        }
    }

    // The role strings are the keys that the colour scheme's toVariantMap() must use, so renaming
    // a key there breaks the matching row even if the colour stays the same.
    void colorSchemeRoles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QRgb>("light");
        QTest::addColumn<QRgb>("dark");
        const auto row = [](const char* role, QRgb light, QRgb dark) {
            QTest::newRow(role) << QString::fromLatin1(role) << light << dark;
        };
        row("primary", 0xFF1D64E8, 0xFF5E90EF);
        row("onPrimary", 0xFFFFFFFF, 0xFF081D42);
        row("primaryContainer", 0xFFDFE9FC, 0xFF113985);
        row("onPrimaryContainer", 0xFF040E21, 0xFFDFE9FC);
        row("secondary", 0xFF9B98D8, 0xFFBEBAE5);
        row("onSecondary", 0xFFFFFFFF, 0xFF23203D);
        row("secondaryContainer", 0xFFDEDDF2, 0xFFDEDDF2);
        row("onSecondaryContainer", 0xFF0B0B14, 0xFFDEDDF2);
        row("error", 0xFFB3261E, 0xFFF2B8B5);
        row("onError", 0xFFFFFFFF, 0xFF601410);
        row("errorContainer", 0xFFF9DEDC, 0xFF8C1D18);
        row("onErrorContainer", 0xFF410E0B, 0xFFF9DEDC);
        row("surface", 0xFFFFFFFF, 0xFF0A0D14);
        row("onSurface", 0xFF0A0D14, 0xFFE5E8EF);
        row("background", 0xFFFFFFFF, 0xFF0A0D14);
        row("onBackground", 0xFF0A0D14, 0xFFE5E8EF);
        row("outline", 0x1A1D64E8, 0x333D7AEB);
        row("outlineVariant", 0x0868758F, 0x1AFFFFFF);
        // The four tertiary roles have no colours of their own: tertiary and its container repeat
        // secondary, and the two roles drawn on them repeat onSecondary, in both themes.
        row("tertiary", 0xFF9B98D8, 0xFFBEBAE5);
        row("tertiaryContainer", 0xFF9B98D8, 0xFFBEBAE5);
        row("onTertiary", 0xFFFFFFFF, 0xFF23203D);
        row("onTertiaryContainer", 0xFFFFFFFF, 0xFF23203D);
        row("surfaceVariant", 0xFFFFFFFF, 0xFF0A0D14);
        row("onSurfaceVariant", 0xFF0A0D14, 0xFFE5E8EF);
        // The inverse roles are swapped from the same scheme: inverseSurface is onSurface,
        // onInverseSurface is surface, and inversePrimary is onPrimary.
        row("inverseSurface", 0xFF0A0D14, 0xFFE5E8EF);
        row("onInverseSurface", 0xFFFFFFFF, 0xFF0A0D14);
        row("inversePrimary", 0xFFFFFFFF, 0xFF081D42);
        row("surfaceTint", 0xFF1D64E8, 0xFF5E90EF);
        row("shadow", 0xFF000000, 0xFF000000);
        row("scrim", 0xFF000000, 0xFF000000);
    }
    void colorSchemeRoles()
    {
        QFETCH(QString, role);
        QFETCH(QRgb, light);
        QFETCH(QRgb, dark);
        const QVariantMap lightRoles = lightTheme().colorScheme.toVariantMap();
        const QVariantMap darkRoles = darkTheme().colorScheme.toVariantMap();
        // A missing key would yield an invalid QColor, which reads as opaque black. That is
        // exactly what the shadow and scrim rows expect, so they could pass without this check.
        QVERIFY2(lightRoles.contains(role), qPrintable(role));
        // rgba() is needed because rgb() always reports full opacity: the light outline 0x1A1D64E8
        // would come back as 0xFF1D64E8.
        QCOMPARE(hex(lightRoles.value(role).value<QColor>().rgba()), hex(light));
        QCOMPARE(hex(darkRoles.value(role).value<QColor>().rgba()), hex(dark));
        QVERIFY(lightTheme().colorScheme.brightness == Brightness::Light);
        QVERIFY(darkTheme().colorScheme.brightness == Brightness::Dark);
    }

    void themeWideColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QRgb>("scaffold");
        QTest::addColumn<QRgb>("dialog");
        QTest::addColumn<QRgb>("disabled");
        QTest::addColumn<QRgb>("divider");
        QTest::addColumn<QRgb>("shadow");
        QTest::addColumn<QRgb>("indicator");
        QTest::addColumn<QRgb>("drawer");
        QTest::newRow("light") << false << QRgb(0xFFFFFFFF) << QRgb(0xFFF6F8FE) << QRgb(0x610A0D14) << QRgb(0xFFC0C6D3)
                               << QRgb(0x0C0A0D14) << QRgb(0x260A0D14) << QRgb(0xFFECF1FB);
        QTest::newRow("dark") << true << QRgb(0xFF0A0D14) << QRgb(0xFF0A101C) << QRgb(0x61E5E8EF) << QRgb(0xFF68758F)
                              << QRgb(0x0CE5E8EF) << QRgb(0x26E5E8EF) << QRgb(0xFF0F1726);
    }
    // One column can stand for several fields: the scaffold colour must also be the scheme's
    // background, and the dialog colour must also be the app bar's background. Changing one field
    // of such a pair alone makes the test fail.
    void themeWideColours()
    {
        QFETCH(bool, dark);
        QFETCH(QRgb, scaffold);
        QFETCH(QRgb, dialog);
        QFETCH(QRgb, disabled);
        QFETCH(QRgb, divider);
        QFETCH(QRgb, shadow);
        QFETCH(QRgb, indicator);
        QFETCH(QRgb, drawer);
        const ThemeData& theme = dark ? darkTheme() : lightTheme();
        QCOMPARE(hex(theme.scaffoldBackground), hex(scaffold));
        QCOMPARE(hex(theme.colorScheme.background), hex(scaffold));
        QCOMPARE(hex(theme.dialogBackground), hex(dialog));
        QCOMPARE(hex(theme.appBarBackground), hex(dialog));
        QCOMPARE(hex(theme.disabledColor), hex(disabled));
        QCOMPARE(hex(theme.dividerColor), hex(divider));
        QCOMPARE(hex(theme.shadowColor), hex(shadow));
        QCOMPARE(hex(theme.indicatorColor), hex(indicator));
        QCOMPARE(hex(theme.drawerBackground), hex(drawer));
        QCOMPARE(hex(theme.primaryColor), hex(theme.colorScheme.primary));
        QCOMPARE(theme.fontFamily, QStringLiteral("Inter"));
        QCOMPARE(theme.visualDensity, QStringLiteral("comfortable"));
    }

    void textStyles_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("size");
        QTest::addColumn<int>("weight");
        QTest::addColumn<double>("letterSpacing"); // NaN: not set
        QTest::addColumn<double>("height");
        // NaN marks "no letter spacing set". Neither 0 nor a negative number would be clear as a
        // marker, since displayLarge has a real spacing of -0.25.
        const double none = std::numeric_limits<double>::quiet_NaN();
        const auto row = [](const char* style, double size, int weight, double spacing, double height) {
            QTest::newRow(style) << QString::fromLatin1(style) << size << weight << spacing << height;
        };
        row("displayLarge", 57, 400, -0.25, 1.12);
        row("displayMedium", 45, 400, none, 1.16);
        row("displaySmall", 36, 400, none, 1.22);
        row("headlineLarge", 32, 400, none, 1.25);
        row("headlineMedium", 28, 400, none, 1.29);
        row("headlineSmall", 24, 400, none, 1.33);
        row("titleLarge", 22, 500, none, 1.27);
        row("titleMedium", 16, 500, 0.15, 1.5);
        row("titleSmall", 14, 500, 0.1, 1.43);
        row("labelLarge", 14, 500, 0.1, 1.43);
        row("labelMedium", 12, 500, 0.5, 1.33);
        row("labelSmall", 11, 500, 0.5, 1.45);
        row("bodyLarge", 16, 400, 0.5, 1.5);
        row("bodyMedium", 14, 400, 0.25, 1.71);
        row("bodySmall", 12, 400, 0.4, 1.33);
    }
    void textStyles()
    {
        QFETCH(QString, style);
        QFETCH(double, size);
        QFETCH(int, weight);
        QFETCH(double, letterSpacing);
        QFETCH(double, height);
        // Both themes must give the same metrics, so each row runs against the two of them.
        // Looping over pointers avoids copying the text themes into the list.
        for (const TextTheme* theme : {&lightTheme().textTheme, &darkTheme().textTheme}) {
            const TextStyle& s = theme->style(style);
            QCOMPARE(s.size, size);
            QCOMPARE(s.weight, weight);
            QCOMPARE(s.height, height);
            // NaN is not equal to anything, itself included, so the marker has to be found with
            // std::isnan. The spacing itself is compared only when the style has one.
            QCOMPARE(s.letterSpacing.has_value(), !std::isnan(letterSpacing));
            if (s.letterSpacing)
                QCOMPARE(*s.letterSpacing, letterSpacing);
            const QFont font = s.font(QStringLiteral("Inter"));
            // QFont stores its pixel size as an integer, so the style's size is rounded for the
            // comparison. The expected sizes are all whole numbers, for example 57.
            QCOMPARE(font.pixelSize(), qRound(size));
            QCOMPARE(int(font.weight()), weight);
            // QFont keeps letter spacing in 1/64 px.
            QVERIFY(std::abs(font.letterSpacing() - s.letterSpacing.value_or(0)) < 1.0 / 64);
        }
        // The text colour is the one thing that depends on the theme, so it is checked outside the
        // loop, once for each.
        QCOMPARE(hex(lightTheme().textTheme.style(style).color), hex(QRgb(0xFF13151C)));
        QCOMPARE(hex(darkTheme().textTheme.style(style).color), hex(QRgb(0xFFF2F3F7)));
    }

    // Covers the theme functions that take a parameter: a colour or radius passed in must show up
    // in the resulting component theme, and a call without arguments must give the standard one.
    void textButtonForeground()
    {
        const ComponentTheme custom = lightTextButtonTheme(0xFF0A0D14);
        // Hovered, pressed and focused have no rule of their own for the text, so each mask must
        // return the colour passed in. Only the disabled state, checked next, lowers the alpha to
        // 38 % (0x61).
        for (unsigned states : {0u, unsigned(S::Hovered), unsigned(S::Pressed | S::Focused)})
            QCOMPARE(hex(*custom.resolve(QStringLiteral("foreground"), states)->color), hex(QRgb(0xFF0A0D14)));
        QCOMPARE(hex(*custom.resolve(QStringLiteral("foreground"), S::Disabled)->color), hex(QRgb(0x610A0D14)));
        QCOMPARE(hex(*darkTextButtonTheme().resolve(QStringLiteral("foreground"), 0)->color), hex(QRgb(0xFF5E90EF)));
        QCOMPARE(hex(*darkCardTheme(0xFF112233).resolve(QStringLiteral("border"), 0)->color), hex(QRgb(0xFF112233)));
        QCOMPARE(lightInputDecorationTheme(12).values.value(QStringLiteral("radius")).toDouble(), 12.0);
    }

    // Shows that the two text themes match in everything but colour. Each colour is checked
    // against its constant first; then it is made equal so that a single comparison covers the
    // remaining fields, including any added to TextStyle later that its equality operator
    // compares.
    void textThemesDifferOnlyInColour()
    {
        const TextTheme& light = lightTextTheme();
        const TextTheme& dark = darkTextTheme();
        // Matches the fifteen rows of textStyles_data. A new style needs a row there as well as a
        // new count here.
        QCOMPARE(light.styles.size(), std::size_t(15));
        for (const QString& name : TextTheme::styleNames()) {
            // These are copies on purpose, because the colour of the second one is overwritten
            // below and the shared theme must stay as it is.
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
        // QFont::Medium is the named form of weight 500, the value that the labelLarge row expects
        // as a number.
        QCOMPARE(font.weight(), QFont::Medium);
    }
};

#include "tst_ui_theme.moc"

} // namespace QL_FILE_SCOPE

// This stands outside the namespace because the macro defines main(), which has to be global; the
// class therefore needs its qualified name. The guiless variant starts a QCoreApplication, so no
// display is needed. A test that measures or draws text would need a GUI application instead.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestUiTheme)
