#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace ql::ui {

/// The kinds of toast, in this order. Their text form is "ToastType.<name>".
class ToastType : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ToastType only holds the kinds")

public:
    enum Value { Normal, Status, Error };
    Q_ENUM(Value)

    static QString text(Value type);
};

/// The one way the app reports an action's outcome: a message bar near the bottom of the window,
/// coloured by kind (normal: the bars' default, the theme's primary; status: green; error: red). The
/// bar host queues toasts: one at a time, each for its own time, in the order asked for (a repeat of one
/// on screen or waiting is dropped). When no bar host (the root window's overlay) is attached, nothing
/// is shown.
class Toast : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    /// The background of a kind; nothing for normal (the bars' default).
    static std::optional<QColor> background(ToastType::Value type);

    /// Shows `text` with the kind's background; returns at once.
    Q_INVOKABLE void show(const QString& text, ql::ui::ToastType::Value type = ToastType::Normal);
    /// True while a bar host listens, that is while a toast would be seen.
    bool hasHost() const;
    /// For the bar host: the colour to use, the bars' current default for normal.
    Q_INVOKABLE QColor colorFor(ql::ui::ToastType::Value type) const;

    static Toast& instance();
    static Toast* create(QQmlEngine*, QJSEngine*);

Q_SIGNALS:
    /// Picked up by the bar host. `background` is invalid for the default colour.
    void showRequested(const QString& text, const QColor& background);

private:
    // Not default-constructible from outside, so QML's singleton comes from create().
    explicit Toast(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace ql::ui
