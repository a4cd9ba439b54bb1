#include "ql_ui_toolkit/font_fallbacks.h"

#include "ql_ui_toolkit/ql_theme_data.h"

#include "kernel/async/off_thread.h"

#include <QFont>
#include <QFontDatabase>

namespace ql::ui {

void installFontFallbacks()
{
    static const bool installed = [] {
        // Tried in this order before the system's own fallbacks. Naskh covers Arabic and Urdu letters
        // alike (and keeps a joiner in Arabic text with its letters). The colour emoji font comes before
        // the system's monochrome symbol fonts, which would draw an emoji as a text glyph and split it
        // from its skin-tone modifier.
        QFont::insertSubstitutions(lightTheme().fontFamily,
                                   {QStringLiteral("Noto Naskh Arabic"), QStringLiteral("Noto Color Emoji")});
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
