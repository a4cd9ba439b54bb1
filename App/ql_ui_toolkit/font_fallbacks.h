#pragma once

namespace ql::ui {

/// Fallback families for scripts the theme font lacks. Without them fontconfig may pick a font that
/// covers only part of a script (Urdu's ہ and ے are missing from DejaVu Sans), and the letters lose
/// their joining; and emoji go to the colour emoji font before monochrome symbol fonts. Safe to call more
/// than once.
void installFontFallbacks();

} // namespace ql::ui

namespace ql::ui {

/// Reads the system's font list (fontconfig's configuration and caches) on a thread of its own, once per run,
/// so that the first text the window lays out finds it read. Needs the GUI application.
void loadFontDatabaseInBackground();

} // namespace ql::ui
