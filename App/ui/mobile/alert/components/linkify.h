#pragma once

#include <QString>

namespace ql::alerts {

/// Plain alert text as rich text: every character escaped, line breaks kept, and web addresses (with
/// a scheme, or starting with "www.") and e-mail addresses turned into links. A link is shown without
/// its scheme; a full stop at the end of an address stays outside the link. Addresses without a
/// scheme link to https, e-mail addresses to mailto.
QString linkify(const QString& text);

} // namespace ql::alerts
