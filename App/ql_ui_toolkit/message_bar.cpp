/*
 * Keeps one settings object for the whole process, which C++ and QML share.
 */
#include "ql_ui_toolkit/message_bar.h"

#include <QJSEngine>

namespace ql::ui {

void QLMessageBar::setDefaults(const QColor& background)
{
    m_atBottom = true;
    m_margin = 16;
    m_defaultBackground = background;
    Q_EMIT settingsChanged();
}

QLMessageBar& QLMessageBar::instance()
{
    static QLMessageBar* settings = new QLMessageBar();
    return *settings;
}

QLMessageBar* QLMessageBar::create(QQmlEngine*, QJSEngine*)
{
    QLMessageBar* settings = &instance();
    // Without C++ ownership the QML engine could delete the object that instance() keeps
    // returning.
    QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
    return settings;
}

} // namespace ql::ui
