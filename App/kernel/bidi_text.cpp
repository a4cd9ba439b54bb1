#include "kernel/bidi_text.h"

#include <QVarLengthArray>

#include <algorithm>

namespace ql {

namespace {

constexpr char16_t kPopDirectionalFormatting = 0x202C;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool opensEmbedding(char16_t c)
{
    return c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E; // LRE, RLE, LRO, RLO
}

bool opensIsolate(char16_t c)
{
    return c == 0x2066 || c == 0x2067 || c == 0x2068; // LRI, RLI, FSI
}

bool needsClosing(QChar c)
{
    const char16_t u = c.unicode();
    return opensEmbedding(u) || opensIsolate(u) || u == kPopDirectionalFormatting || u == kPopDirectionalIsolate;
}

} // namespace

QString closedDirections(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), needsClosing))
        return text;

    // The closer each open control waits for, innermost last.
    QVarLengthArray<char16_t, 8> open;
    qsizetype openIsolates = 0;
    QString out;
    out.reserve(text.size());
    const auto closeAll = [&] {
        while (!open.isEmpty()) {
            out.append(QChar(open.back()));
            open.pop_back();
        }
        openIsolates = 0;
    };

    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (opensEmbedding(u)) {
            open.append(kPopDirectionalFormatting);
        } else if (opensIsolate(u)) {
            open.append(kPopDirectionalIsolate);
            ++openIsolates;
        } else if (u == kPopDirectionalFormatting) {
            // Closes an embedding only inside the isolate it was opened in.
            if (open.isEmpty() || open.back() != kPopDirectionalFormatting)
                continue;
            open.pop_back();
        } else if (u == kPopDirectionalIsolate) {
            if (openIsolates == 0)
                continue;
            // Closes the innermost open isolate and the embeddings opened inside it.
            while (open.back() == kPopDirectionalFormatting) {
                out.append(QChar(kPopDirectionalFormatting));
                open.pop_back();
            }
            open.pop_back();
            --openIsolates;
        } else if (c.direction() == QChar::DirB) {
            closeAll(); // a paragraph ends every level
        }
        out.append(c);
    }
    closeAll();
    return out;
}

} // namespace ql
