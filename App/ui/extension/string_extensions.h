#pragma once

#include <QString>

namespace ql {

/// A copy of `text` in which every user-perceived character that is not an ASCII letter, an ASCII digit
/// or "_" becomes one "_" (an emoji or a letter with a combining accent is one character).
QString cleanToAlphaNumericUnderScore(const QString& text);

/// For a text of exactly one code unit: whether it is an ASCII letter, an ASCII digit or "_". Any other
/// length throws `RangeError` ("Alpha Numeric Character should have length 1", name
/// "isAlphaNumericCharacter", invalid value 1).
bool isAlphaNumericCharacter(const QString& text);

} // namespace ql
