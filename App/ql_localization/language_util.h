#pragma once

#include <QString>

#include <optional>

namespace ql {

class L10n;

/// The names of the 32 locales, by tag ("en", "en-GB", "zh-HK", …).
class LanguageUtil {
public:
    /// The locale's name in the language of `l10n` (its language-name key); empty for another tag.
    static QString languageCodeToTranslatedLanguage(const QString& tag, const L10n& l10n);
    /// The locale's name in its own language; nothing for another tag.
    static std::optional<QString> languageCodeToNativeLanguage(const QString& tag);
};

} // namespace ql
