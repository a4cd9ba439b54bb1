/*
 * Judges tablet size by width, with an upper limit only on desktop.
 */
#include "ql_ui_toolkit/current_platform.h"

namespace ql::ui {

bool CurrentPlatform::tablet(double width)
{
    if (mobile())
        return width >= kTabletMinWidth;
    return width >= kTabletMinWidth && width < kTabletMaxWidth;
}

} // namespace ql::ui
