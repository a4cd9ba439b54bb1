#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// A vector image of the app's assets, fitted into the item. With a `color`, every drawn pixel takes
/// that colour and keeps its coverage (source-in), so one icon serves every tint.
class QLSvg : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(Fit fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)

public:
    enum Fit { Contain, Fill, Cover };
    Q_ENUM(Fit)

    explicit QLSvg(QQuickItem* parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl& source);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    Fit fit() const { return m_fit; }
    void setFit(Fit fit);
    bool loaded() const { return m_loaded; }

    /// The image as drawn at `size` (for the item and for tests).
    QImage render(QSize size) const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();
    void colorChanged();
    void fitChanged();

private:
    QByteArray m_data;
    QUrl m_source;
    QColor m_color;
    Fit m_fit = Contain;
    bool m_loaded = false;
};

} // namespace ql::ui
