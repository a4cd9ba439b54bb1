/*
 * Formats a local timestamp; microseconds outside 1 to 999 add nothing, while 7 after ".123" gives
 * ".123007".
 */
#include "ql_logging/log_date_time.h"

using namespace Qt::StringLiterals;

namespace ql {

QString logDateTimeText(const QDateTime& time, int microseconds)
{
    QString text = time.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
    if (microseconds > 0 && microseconds < 1000)
        text += u"%1"_s.arg(microseconds, 3, 10, QChar(u'0'));
    return text;
}

} // namespace ql
