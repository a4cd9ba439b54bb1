#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace ql::ui {

/// The app-wide settings of message bars, read each time a bar is built. They start at the top with
/// no margin and a green default background; setDefaults() (called by the shell with the theme's
/// primary colour) moves bars to the bottom with a margin of 16.
class QLMessageBar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool atBottom READ atBottom NOTIFY settingsChanged)
    Q_PROPERTY(int durationMs READ durationMs CONSTANT)
    Q_PROPERTY(int animationMs READ animationMs CONSTANT)
    Q_PROPERTY(QColor defaultBackground READ defaultBackground NOTIFY settingsChanged)
    Q_PROPERTY(qreal margin READ margin NOTIFY settingsChanged)
    Q_PROPERTY(qreal paddingHorizontal READ paddingHorizontal CONSTANT)
    Q_PROPERTY(qreal paddingVertical READ paddingVertical CONSTANT)
    Q_PROPERTY(qreal maxWidth READ maxWidth CONSTANT)

public:
    bool atBottom() const { return m_atBottom; }
    int durationMs() const { return 3000; }
    int animationMs() const { return 600; }
    QColor defaultBackground() const { return m_defaultBackground; }
    qreal margin() const { return m_margin; }
    qreal paddingHorizontal() const { return 20; }
    qreal paddingVertical() const { return 10; }
    qreal maxWidth() const { return 600; }

    Q_INVOKABLE void setDefaults(const QColor& background);

    /// The process-wide settings; QML's singleton hands out this one.
    static QLMessageBar& instance();
    static QLMessageBar* create(QQmlEngine*, QJSEngine*);

Q_SIGNALS:
    void settingsChanged();

private:
    // Not default-constructible from outside, so QML's singleton comes from create().
    explicit QLMessageBar(QObject* parent = nullptr) : QObject(parent) {}

    bool m_atBottom = false;
    QColor m_defaultBackground = QColor::fromRgba(0xFF237804);
    qreal m_margin = 0;
};

} // namespace ql::ui
