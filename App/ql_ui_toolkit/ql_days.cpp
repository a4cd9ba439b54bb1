#include "ql_ui_toolkit/ql_days.h"

namespace ql::ui {

QDate QLDays::date(int year, int month, int day)
{
    // Year 0 does not exist in QDate's calendar; the months and days carry over from the 1st.
    const QDate first(year == 0 ? 1 : year, 1, 1);
    if (!first.isValid())
        return {};
    return first.addMonths(month - 1).addDays(day - 1);
}

} // namespace ql::ui
