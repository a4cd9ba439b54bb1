#pragma once

namespace ql {

/// The program's console lines (Qt's messages: the start-up's own lines, entries logged before the
/// loggers exist, Qt's and the QML engine's warnings) go to the day log instead of the terminal the member
/// started the program from: held (at most `kHeldConsoleLines`) until the logger facade is initialised,
/// then written there as information (critical messages as warnings). Critical and fatal messages reach
/// the terminal as well; so does a message the day log's own writing causes. Messages of
/// other threads are handed to the UI thread. Only the program installs it.
void routeConsoleToDayLog();

/// Writes the lines held so far (the start-up calls it once the logger facade is initialised).
void flushConsoleLines();

inline constexpr int kHeldConsoleLines = 200;

} // namespace ql
