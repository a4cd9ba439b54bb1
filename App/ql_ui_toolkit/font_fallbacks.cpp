#include "ql_ui_toolkit/font_fallbacks.h"

#include "ql_ui_toolkit/ql_theme_data.h"

#include "kernel/async/off_thread.h"

#include <QFont>
#include <QFontDatabase>

namespace ql::ui {

void installFontFallbacks()
{
    static const bool installed = [] {
        // Naskh covers Arabic and Urdu letters alike; tried before the system's own fallbacks.
        QFont::insertSubstitution(lightTheme().fontFamily, QStringLiteral("Noto Naskh Arabic"));
        return true;
    }();
    Q_UNUSED(installed);
}

void loadFontDatabaseInBackground()
{
    static const bool started = [] {
        // The font database is shared by every thread and guards itself.
        startDetached([] { QFontDatabase::families(); });
        return true;
    }();
    Q_UNUSED(started);
}

} // namespace ql::ui
