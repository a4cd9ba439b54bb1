// Names and numbers put into the program's own sentences: whatever direction controls a name opens or
// closes, it reorders only itself, in a left-to-right English sentence and a right-to-left Arabic one.
// The order is read from the laid-out glyphs.

#include "kernel/bidi_text.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QTest>
#include <QTextLayout>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;

namespace {

/// The glyphs' centres of each character of `line` laid out on one line in the direction its text gives
/// (as a text item lays it out), measured along the reading direction; none for a character that draws nothing.
QList<std::optional<qreal>> readingPositions(const QString& line)
{
    QTextLayout layout(line, QGuiApplication::font());
    QTextOption option; // the direction comes from the text, not from the application
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine row = layout.createLine();
    row.setLineWidth(100'000);
    layout.endLayout();
    const qreal sign = line.isRightToLeft() ? -1 : 1;
    QList<std::optional<qreal>> positions;
    for (int i = 0; i < line.size(); ++i) {
        QRectF box;
        for (const QGlyphRun& run : layout.glyphRuns(i, 1))
            box |= run.boundingRect();
        positions.append(box.isEmpty() ? std::nullopt : std::optional<qreal>(sign * box.center().x()));
    }
    return positions;
}

/// The sentence `pieces` make, the odd ones (names) put in with `insert`; where it reads wrong, what.
/// Each piece must stand after the one before it, and the program's own pieces must read in order.
QString misread(const QStringList& pieces, QString (*insert)(const QString&))
{
    QString line;
    QList<qsizetype> starts;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        starts.append(line.size());
        line += i % 2 ? insert(pieces[i]) : pieces[i];
    }
    starts.append(line.size());
    const QList<std::optional<qreal>> at = readingPositions(line);

    std::optional<qreal> endOfLast;
    for (qsizetype piece = 0; piece < pieces.size(); ++piece) {
        std::optional<qreal> first, last, previous;
        for (qsizetype i = starts[piece]; i < starts[piece + 1]; ++i) {
            if (!at[i])
                continue;
            if (piece % 2 == 0 && previous && *at[i] < *previous - 1) // a ligature's letters overlap
                return u"piece %1 reads backwards at %2 (%3 < %4): "_s.arg(piece).arg(i).arg(*at[i]).arg(*previous) + line;
            previous = at[i];
            first = first ? std::min(*first, *at[i]) : *at[i];
            last = last ? std::max(*last, *at[i]) : *at[i];
        }
        if (!first)
            continue;
        if (endOfLast && *first < *endOfLast)
            return u"piece %1 stands before the one before it: "_s.arg(piece) + line;
        endOfLast = last;
    }
    return {};
}

QString wrappedAsGiven(const QString& text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

QString leftToRightAsGiven(const QString& text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

const QString kDana = u"\u202EDana Second\u2067"_s; // the override opened, and an isolate that takes the closer

} // namespace

class TestBidiText : public QObject {
    Q_OBJECT

private slots:
    void closedDirections_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("closed");
        QTest::newRow("plain") << u"Dana Second"_s << u"Dana Second"_s;
        QTest::newRow("left-to-right isolate") << u"Dana\u2066 Second"_s << u"Dana\u2066 Second\u2069"_s;
        QTest::newRow("right-to-left isolate") << u"Dana Second\u2067"_s << u"Dana Second\u2067\u2069"_s;
        QTest::newRow("first-strong isolate") << u"\u2068Dana Second"_s << u"\u2068Dana Second\u2069"_s;
        QTest::newRow("each embedding and override")
            << u"\u202AA\u202BB\u202DD\u202EE"_s << u"\u202AA\u202BB\u202DD\u202EE\u202C\u202C\u202C\u202C"_s;
        QTest::newRow("override, then isolate") << kDana << u"\u202EDana Second\u2067\u2069\u202C"_s;
        QTest::newRow("paired") << u"\u202EDana\u202C \u2067Second\u2069"_s << u"\u202EDana\u202C \u2067Second\u2069"_s;
        QTest::newRow("stray isolate closer") << u"Dana\u2069\u202E Second"_s << u"Dana\u202E Second\u202C"_s;
        QTest::newRow("stray embedding closer") << u"\u202CDana"_s << u"Dana"_s;
        // An embedding closer inside an isolate cannot end an embedding opened outside it.
        QTest::newRow("closer of the wrong level") << u"\u202EA\u2067B\u202CC"_s << u"\u202EA\u2067BC\u2069\u202C"_s;
        QTest::newRow("isolate closer ends what it holds") << u"\u2067A\u202EB\u2069C"_s << u"\u2067A\u202EB\u202C\u2069C"_s;
        QTest::newRow("paragraph end") << u"\u202EA\nB\u2067"_s << u"\u202EA\u202C\nB\u2067\u2069"_s;
        QTest::newRow("outside the BMP") << u"\U0001F600\u2067"_s << u"\U0001F600\u2067\u2069"_s;
    }
    void closedDirections()
    {
        QFETCH(QString, text);
        QFETCH(QString, closed);
        QCOMPARE(ql::closedDirections(text), closed);
        QCOMPARE(ql::isolated(text), QChar(0x2068) + closed + QChar(0x2069));
        QCOMPARE(ql::leftToRight(text), QChar(0x2066) + closed + QChar(0x2069));
    }

    // The program's sentences with names in them (odd pieces). `spoofs`: the sentence misreads when the
    // name is put in as given, so the row shows the fault it guards against.
    void sentencesKeepTheirOrder_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<bool>("spoofs");
        const QString arabicJoined = u"\u0627\u0646\u0636\u0645 "_s;                                     // "joined"
        const QString arabicChat = u" \u0625\u0644\u0649 \u0627\u0644\u062F\u0631\u062F\u0634\u0629."_s; // "the chat"
        const QString arabicChanged = u"\u063A\u064A\u0651\u0631 "_s;
        const QString arabicChatNameTo = u" \u0627\u0633\u0645 \u0627\u0644\u062F\u0631\u062F\u0634\u0629 \u0625\u0644\u0649: "_s;

        QTest::newRow("en joined, override and isolate") << QStringList {QString(), kDana, u" has joined the chat."_s} << true;
        QTest::newRow("en joined, left-to-right isolate")
            << QStringList {QString(), u"\u202EDana\u2066"_s, u" has joined the chat."_s} << true;
        QTest::newRow("en joined, first-strong isolate")
            << QStringList {QString(), u"\u202EDana\u2068"_s, u" has joined the chat."_s} << true;
        QTest::newRow("en invited") << QStringList {QString(), kDana, u" invited you to the chat."_s} << true;
        QTest::newRow("en typing") << QStringList {QString(), kDana, u" is typing..."_s} << true;
        QTest::newRow("en renamed") << QStringList {QString(), kDana, u" changed the chat name to: "_s, u"Night shift"_s,
                                                    QString()}
                                    << true;
        QTest::newRow("en stray isolate closer")
            << QStringList {QString(), u"Dana\u2069\u202E Second"_s, u" has joined the chat."_s} << true;
        QTest::newRow("en paired") << QStringList {QString(), u"\u202EDana\u202C \u2067Second\u2069"_s,
                                                   u" has joined the chat."_s}
                                   << false;
        QTest::newRow("en stray embedding closer")
            << QStringList {QString(), u"\u202CDana Second"_s, u" has joined the chat."_s} << false;

        // An override in a right-to-left sentence reverses nothing of the sentence's own: these hold either way.
        QTest::newRow("ar joined, override and isolate") << QStringList {arabicJoined, kDana, arabicChat} << false;
        QTest::newRow("ar renamed, override and isolate")
            << QStringList {arabicChanged, kDana, arabicChatNameTo, u"Night shift"_s, QString()} << false;
        QTest::newRow("ar renamed, trailing right-to-left isolate")
            << QStringList {arabicChanged, u"Dana Second\u2067"_s, arabicChatNameTo, u"Night shift"_s, QString()} << true;
        QTest::newRow("ar renamed, trailing left-to-right isolate")
            << QStringList {arabicChanged, u"Dana Second\u2066"_s, arabicChatNameTo, u"Night shift"_s, QString()} << true;
        QTest::newRow("ar renamed, trailing first-strong isolate")
            << QStringList {arabicChanged, u"Dana Second\u2068"_s, arabicChatNameTo, u"Night shift"_s, QString()} << true;
        QTest::newRow("ar stray isolate closer") << QStringList {arabicJoined, u"Dana\u2069\u202D Second"_s, arabicChat} << true;
        QTest::newRow("ar paired") << QStringList {arabicChanged, u"\u202EDana\u202C \u2067Second\u2069"_s, arabicChatNameTo,
                                                   u"Night shift"_s, QString()}
                                   << false;
    }
    void sentencesKeepTheirOrder()
    {
        QFETCH(QStringList, pieces);
        QFETCH(bool, spoofs);
        const QString wrong = misread(pieces, ql::isolated);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        if (spoofs)
            QVERIFY(!misread(pieces, wrappedAsGiven).isEmpty());
    }

    // A number from the server isolated left to right inside an Arabic sentence.
    void numbersKeepTheirOrder()
    {
        const QStringList pieces {u"\u0627\u062A\u0635\u0644 "_s, u"+1555\u2067"_s, u" \u0627\u0644\u0622\u0646"_s};
        const QString wrong = misread(pieces, ql::leftToRight);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QVERIFY(!misread(pieces, leftToRightAsGiven).isEmpty());
        QCOMPARE(ql::leftToRight(QString()), QString());
    }
};

#include "tst_bidi_text.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestBidiText)
