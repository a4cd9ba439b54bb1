#pragma once

#include <QString>

namespace ql::ui {

/// A whole HTML page around an alert body or other rich-text fragment, with every bare web address
/// ("https://…", "www.…") turned into a link that opens in a new window. Addresses inside an attribute
/// value or already the text of a link stay as they are.
QString wrapInHtml(const QString& fragment);

} // namespace ql::ui
