#include "ql_ui_toolkit/font_fallbacks.h"
#include "ql_ui_toolkit/ql_theme_data.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

namespace QL_FILE_SCOPE {

// The glyph runs of `text` laid out on one line in the theme's font, with the program's fallbacks.
static QList<QGlyphRun> themeTextRuns(const QString& text)
{
    ql::ui::installFontFallbacks();
    QTextLayout layout(text, QFont(ql::ui::lightTheme().fontFamily));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

class TestFontFallbacks : public QObject {
    Q_OBJECT

private slots:
    // Each Arabic-script run of a theme-font text must come from one font that has all its letters.
    void arabicScriptRunsUseOneCompleteFont_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("urdu") << QStringLiteral("\u06C1\u0631 \u06D2 \u0627\u0648\u0631 abc");
        QTest::newRow("arabic") << QStringLiteral("\u0645\u0631\u062D\u0628\u0627 abc");
    }
    void arabicScriptRunsUseOneCompleteFont()
    {
        QFETCH(QString, text);
        if (!QFontDatabase::hasFamily(QStringLiteral("Noto Naskh Arabic")))
            QSKIP("Noto Naskh Arabic is not installed (scripts/setup installs fonts-noto-core)");
        QStringList arabicFonts;
        for (const QGlyphRun& run : themeTextRuns(text)) {
            const QString family = run.rawFont().familyName();
            if (family != ql::ui::lightTheme().fontFamily && !arabicFonts.contains(family))
                arabicFonts << family;
        }
        QCOMPARE(arabicFonts, QStringList {QStringLiteral("Noto Naskh Arabic")});
    }

    // A member's emoji in a theme-font text are drawn from the colour emoji font, not as empty boxes.
    void emojiComeFromTheEmojiFont_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("waving hand") << QStringLiteral("Hi \U0001F44B");
        QTest::newRow("flag and thumbs up") << QStringLiteral("\U0001F1EC\U0001F1E7 ok \U0001F44D");
    }
    void emojiComeFromTheEmojiFont()
    {
        QFETCH(QString, text);
        if (!QFontDatabase::hasFamily(QStringLiteral("Noto Color Emoji")))
            QSKIP("Noto Color Emoji is not installed (scripts/setup installs fonts-noto-color-emoji)");
        bool emojiRun = false;
        for (const QGlyphRun& run : themeTextRuns(text)) {
            if (run.rawFont().familyName() != QStringLiteral("Noto Color Emoji"))
                continue;
            emojiRun = true;
            for (quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, "an emoji without its glyph");
        }
        QVERIFY(emojiRun);
    }

    // An emoji the theme font lacks is one colour glyph, skin tone and joined family included: never a
    // monochrome symbol-font glyph followed by a separate swatch.
    void emojiSequencesAreOneColourGlyph_data()
    {
        QTest::addColumn<QString>("emoji");
        QTest::newRow("thumbs up, medium skin tone") << QStringLiteral("\U0001F44D\U0001F3FD");
        QTest::newRow("victory hand, medium skin tone") << QStringLiteral("\u270C\U0001F3FD");
        QTest::newRow("grinning face") << QStringLiteral("\U0001F600");
        QTest::newRow("family") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    }
    void emojiSequencesAreOneColourGlyph()
    {
        QFETCH(QString, emoji);
        if (!QFontDatabase::hasFamily(QStringLiteral("Noto Color Emoji")))
            QSKIP("Noto Color Emoji is not installed (scripts/setup installs fonts-noto-color-emoji)");
        const QList<QGlyphRun> runs = themeTextRuns(emoji);
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().rawFont().familyName(), QStringLiteral("Noto Color Emoji"));
        QCOMPARE(runs.first().glyphIndexes().size(), 1);
    }
};

#include "tst_font_fallbacks.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestFontFallbacks)
