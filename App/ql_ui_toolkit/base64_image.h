#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ql::ui {

/// A base64 PNG (with or without its "data:image/png;base64," prefix) drawn stretched over the item,
/// and the tile colour taken from its left edge (see toolboxIconColor). The colour is white until the
/// first extraction ends, which happens on a later turn of the event loop; after a change of image the
/// previous colour stays until the new one is known. An image that cannot be read keeps the colour.
class Base64Image : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString base64 READ base64 WRITE setBase64 NOTIFY base64Changed)
    Q_PROPERTY(int layoutSize READ layoutSize WRITE setLayoutSize NOTIFY base64Changed)
    Q_PROPERTY(QColor dominantColor READ dominantColor NOTIFY dominantColorChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY base64Changed)

public:
    explicit Base64Image(QQuickItem* parent = nullptr);

    QString base64() const { return m_base64; }
    void setBase64(const QString& text);
    int layoutSize() const { return m_layoutSize; }
    void setLayoutSize(int size);
    QColor dominantColor() const { return m_dominant; }
    bool loaded() const { return !m_image.isNull(); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void base64Changed();
    void dominantColorChanged();

private:
    void reload();
    void extract();

    QString m_base64;
    int m_layoutSize = 100;
    QImage m_image;
    QColor m_dominant = Qt::white;
    int m_generation = 0;
};

} // namespace ql::ui
