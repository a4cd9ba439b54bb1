#pragma once

// Finding texts drawn over one another in a window's visual tree (right-to-left layouts, narrow
// windows): each visible text's painted rectangle, cut to the clipping items above it.

#include <QQuickItem>
#include <QRectF>
#include <QStringList>

#include <cmath>
#include <optional>

namespace ql::test {

/// The scene rectangle where a Text item draws its lines: its content width placed by its effective
/// horizontal alignment, over the item's height.
inline QRectF paintedTextRect(QQuickItem* text)
{
    const qreal content = std::min(text->property("contentWidth").toReal(), text->width());
    const int alignment = text->property("effectiveHorizontalAlignment").toInt();
    qreal left = 0;
    if (alignment & Qt::AlignRight)
        left = text->width() - content;
    else if (alignment & Qt::AlignHCenter)
        left = (text->width() - content) / 2;
    return text->mapRectToScene(QRectF(left, 0, content, text->height()));
}

namespace detail {

struct ShownText {
    QQuickItem* item;
    QString text;
    QRectF rect;
};

inline void collectShownTexts(QQuickItem* item, std::optional<QRectF> clip, QList<ShownText>& out)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (item->clip()) {
        const QRectF own = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        clip = clip ? clip->intersected(own) : own;
    }
    if (item->inherits("QQuickText") && !item->property("text").toString().trimmed().isEmpty()) {
        QRectF rect = paintedTextRect(item);
        if (clip)
            rect = rect.intersected(*clip);
        if (rect.width() > 0 && rect.height() > 0)
            out.append({item, item->property("text").toString(), rect});
    }
    for (QQuickItem* child : item->childItems())
        collectShownTexts(child, clip, out);
}

} // namespace detail

/// The pairs of visible texts under `root` whose painted rectangles overlap by more than `tolerance`
/// pixels both ways, as "<text> | <text>". Two equal texts in the same place (a list's sticky section
/// label over the inline one) are not counted.
inline QStringList overlappingTexts(QQuickItem* root, qreal tolerance = 1)
{
    QList<detail::ShownText> texts;
    detail::collectShownTexts(root, std::nullopt, texts);
    QStringList found;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const QRectF common = texts[i].rect.intersected(texts[j].rect);
            if (common.width() <= tolerance || common.height() <= tolerance)
                continue;
            if (texts[i].text == texts[j].text && std::abs(texts[i].rect.top() - texts[j].rect.top()) < 1)
                continue;
            found.append(texts[i].text + QStringLiteral(" | ") + texts[j].text);
        }
    }
    return found;
}

} // namespace ql::test
