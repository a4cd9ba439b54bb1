/*
 * Reports an action's outcome by emitting a signal that a bar host turns into a message bar.
 * show() looks up the kind's colour and sends an invalid one for normal; colorFor() gives the
 * bars' default instead. C++ and QML share the one object.
 */
#include "ql_ui_toolkit/toast.h"

#include "ql_ui_toolkit/message_bar.h"

#include <QJSEngine>
#include <QMetaEnum>
#include <QMetaMethod>

namespace ql::ui {

// Error becomes "ToastType.error"; a value outside the enum has no key and becomes
// "ToastType.normal".
QString ToastType::text(Value type)
{
    const char* key = QMetaEnum::fromType<Value>().valueToKey(type);
    QString name = QString::fromLatin1(key ? key : "Normal");
    name[0] = name[0].toLower();
    return QStringLiteral("ToastType.") + name;
}

std::optional<QColor> Toast::background(ToastType::Value type)
{
    switch (type) {
    case ToastType::Status:
        return QColor::fromRgba(0xFF237804);
    case ToastType::Error:
        return QColor::fromRgba(0xFFB3261E);
    case ToastType::Normal:
        break;
    }
    return std::nullopt;
}

void Toast::show(const QString& text, ToastType::Value type)
{
    Q_EMIT showRequested(text, background(type).value_or(QColor()));
}

bool Toast::hasHost() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&Toast::showRequested));
}

QColor Toast::colorFor(ToastType::Value type) const
{
    return background(type).value_or(QLMessageBar::instance().defaultBackground());
}

Toast& Toast::instance()
{
    // Never deleted, so it stays usable while other statics are destroyed.
    static Toast* toast = new Toast();
    return *toast;
}

Toast* Toast::create(QQmlEngine*, QJSEngine*)
{
    Toast* toast = &instance();
    // Without this the QML engine would own the shared object and could delete it.
    QJSEngine::setObjectOwnership(toast, QJSEngine::CppOwnership);
    return toast;
}

} // namespace ql::ui
