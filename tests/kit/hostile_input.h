#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace ql::test {

/// JSON text of `depth` nested arrays around `inner` ("[[…inner…]]"): a few hundred kilobytes reach
/// the nesting depths that exhaust a recursive reader's stack.
inline QByteArray nestedJsonArrays(int depth, QByteArrayView inner = {})
{
    QByteArray text;
    text.reserve(2 * qsizetype(depth) + inner.size());
    text.fill('[', depth);
    text.append(inner);
    text.append(QByteArray(depth, ']'));
    return text;
}

} // namespace ql::test
