#pragma once

#include <QString>
#include <QStringList>

namespace ql {

/// A locale as language, optional script and optional country code, with deprecated codes replaced
/// by their preferred values ("iw" → "he", "in" → "id", "TP" → "TL", …).
struct LocaleId {
    QString language;
    QString script;
    QString country;

    /// Reads a tag such as "en", "en-GB", "en_GB" or "zh-Hant-TW". Text that is not a tag gives an
    /// empty language.
    static LocaleId parse(const QString& tag);

    /// The same locale with deprecated language and country codes replaced by their preferred values.
    LocaleId normalized() const;

    /// Language, script and country joined by "_", the absent ones left out ("zh_Hant_TW").
    QString toString() const;
    /// Language and country joined by "-" ("en-GB", "es-419", "fr"): the stored form of a choice.
    QString tag() const;
    /// Language and country joined by "_" ("en_GB"): the default formatting locale's name.
    QString formattingName() const;

    friend bool operator==(const LocaleId&, const LocaleId&) = default;
};

/// The 26 language codes of the supported locales, in order.
const QStringList& supportedLanguageCodes();

/// The 32 supported locales as tags, in the order of the app shell.
const QStringList& supportedLocaleTags();

/// True when the locale's language code, deprecated codes replaced, is one of the 26.
bool isSupportedLocale(const LocaleId& locale);

/// The supported locale that serves a list of preferred locales (the system's languages), taken in
/// order: the first preference whose language is supported wins, as its country variant when that
/// exists (a variant named by the next preferences of the same language also counts). When no
/// language is supported, a variant of a preference's country serves ("yue-HK" gives zh-HK);
/// else "en".
LocaleId resolveLocale(const QList<LocaleId>& preferred);

} // namespace ql
