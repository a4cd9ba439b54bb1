#pragma once

class QWindow;

namespace ql::host {

/// For benchmarks: when the environment variable QUILLORANE_REPORT_FIRST_FRAME is set, writes the line
/// "QL_FIRST_FRAME <monotonic clock in ns> <process id>" to standard error when the Qt Quick window has
/// shown its first frame, and again for the first frame after each time it is shown anew (a window hidden
/// and shown again). Does nothing otherwise, or for a window that is not a Qt Quick window.
///
/// With the same variable set it also keeps the window-state journal on standard error: the line
/// "QL_WINDOW_STATE <monotonic clock in ns> <process id> shown" each time the window is shown (mapped)
/// and "... hidden" each time it is hidden, so a start's showings can be counted; and once, with the first
/// frame, "QL_SCENE_GRAPH <ns> <process id> <software|opengl|vulkan|other>": how the window draws.
void reportFirstFrameWhenAsked(QWindow& window);

/// For trials of responsiveness: when QUILLORANE_FRAME_JOURNAL names a file, the Qt Quick window draws
/// continuously (each frame asks for the next) and the file gets one line per frame, "<monotonic clock
/// in ns>", so the gaps between lines are the frame times (a busy UI thread delays the next frame).
/// Does nothing otherwise.
void journalFramesWhenAsked(QWindow& window);

} // namespace ql::host
