#include "ql_ui_toolkit/font_fallbacks.h"

#include "ql_ui_toolkit/ql_theme_data.h"

#include <QFont>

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

} // namespace ql::ui
