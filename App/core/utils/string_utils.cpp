/*
 * Turns flag text into a bool; padded or numeric forms such as " true" or "1" give false.
 */
#include "core/utils/string_utils.h"

using namespace Qt::StringLiterals;

namespace ql {

bool parseBool(const QString& text)
{
    return text.toLower() == u"true"_s;
}

bool parseBool(const std::optional<QString>& text)
{
    return text.has_value() && parseBool(*text);
}

} // namespace ql
