#pragma once

#include <QByteArrayView>
#include <QList>

#include <optional>

namespace ql::json {

/// The texts of the elements of a JSON text that is one array, in order, each to be read on its own, so
/// that one unreadable element (a wrong shape, nesting past the reader's bound) costs only that element.
/// The scan only follows strings and brackets, without recursion; whether each element is valid JSON is
/// left to its reader. None when the text is not an array (blanks around it allowed) or its brackets do
/// not close.
std::optional<QList<QByteArrayView>> arrayEntries(QByteArrayView text);

} // namespace ql::json
