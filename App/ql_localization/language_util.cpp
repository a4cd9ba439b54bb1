/*
 * Maps a locale tag to a display name, either in the language of a given L10n or in the locale's
 * own language. Both methods look the exact tag up in a hash that is built on the first call and
 * then reused. They treat an unknown tag differently: the first gives empty text, the second gives
 * no value. The two tables carry the same 32 tags, so a locale added to one needs a row in the
 * other.
 */
#include "ql_localization/language_util.h"

#include "ql_localization/l10n_generated.h"

#include <QHash>

namespace ql {

QString LanguageUtil::languageCodeToTranslatedLanguage(const QString& tag, const L10n& l10n)
{
    using Getter = QString (L10n::*)() const;
    // The table holds pointers to member functions, not texts, so one static table serves every
    // L10n: "de" finds &L10n::de, which is then called on the object passed in. Storing texts here
    // would freeze the language of the first call.
    static const QHash<QString, Getter> getters {
        {QStringLiteral("ar"), &L10n::ar},      {QStringLiteral("da"), &L10n::da},        {QStringLiteral("de"), &L10n::de},
        {QStringLiteral("el"), &L10n::el},      {QStringLiteral("en"), &L10n::en},        {QStringLiteral("en-GB"), &L10n::enGb},
        {QStringLiteral("es"), &L10n::es},      {QStringLiteral("es-419"), &L10n::es419}, {QStringLiteral("fi"), &L10n::fi},
        {QStringLiteral("fr"), &L10n::fr},      {QStringLiteral("fr-CA"), &L10n::frCa},   {QStringLiteral("he"), &L10n::he},
        {QStringLiteral("hi"), &L10n::hi},      {QStringLiteral("ht"), &L10n::ht},        {QStringLiteral("id"), &L10n::id},
        {QStringLiteral("it"), &L10n::it},      {QStringLiteral("ja"), &L10n::ja},        {QStringLiteral("ko"), &L10n::ko},
        {QStringLiteral("nl"), &L10n::nl},      {QStringLiteral("no"), &L10n::no},        {QStringLiteral("pt"), &L10n::pt},
        {QStringLiteral("pt-BR"), &L10n::ptBr}, {QStringLiteral("ru"), &L10n::ru},        {QStringLiteral("sv"), &L10n::sv},
        {QStringLiteral("th"), &L10n::th},      {QStringLiteral("tl"), &L10n::tl},        {QStringLiteral("tr"), &L10n::tr},
        {QStringLiteral("ur"), &L10n::ur},      {QStringLiteral("vi"), &L10n::vi},        {QStringLiteral("zh"), &L10n::zh},
        {QStringLiteral("zh-TW"), &L10n::zhTw}, {QStringLiteral("zh-HK"), &L10n::zhHk},
    };
    // A missing tag yields a value-initialised, hence null, member pointer, which has to be tested
    // before it is called through.
    const Getter getter = getters.value(tag);
    return getter ? (l10n.*getter)() : QString();
}

std::optional<QString> LanguageUtil::languageCodeToNativeLanguage(const QString& tag)
{
    // These names do not depend on the current language, so the texts themselves can be kept. Keys
    // are case-sensitive and use a hyphen: "pt-BR" is found, "pt_BR" and "pt-br" are not.
    static const QHash<QString, QString> names {
        {QStringLiteral("ar"), QStringLiteral("عربي")},
        {QStringLiteral("da"), QStringLiteral("Dansk")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("el"), QStringLiteral("Ελληνικά")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("en-GB"), QStringLiteral("English (UK)")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("es-419"), QStringLiteral("Español (Latinoamericano)")},
        {QStringLiteral("fi"), QStringLiteral("Suomalainen")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("fr-CA"), QStringLiteral("Français (Canadien)")},
        {QStringLiteral("he"), QStringLiteral("עברית")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी")},
        {QStringLiteral("ht"), QStringLiteral("Kreyòl Ayisyen")},
        {QStringLiteral("id"), QStringLiteral("Bahasa Indonesia")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")},
        {QStringLiteral("no"), QStringLiteral("Norsk")},
        {QStringLiteral("pt"), QStringLiteral("Português (UE)")},
        {QStringLiteral("pt-BR"), QStringLiteral("Português (BR)")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("sv"), QStringLiteral("Svenska")},
        {QStringLiteral("th"), QStringLiteral("ไทย")},
        {QStringLiteral("tl"), QStringLiteral("Tagalog")},
        {QStringLiteral("tr"), QStringLiteral("Türk")},
        {QStringLiteral("ur"), QStringLiteral("اردو")},
        {QStringLiteral("vi"), QStringLiteral("Tiếng Việt")},
        {QStringLiteral("zh"), QStringLiteral("简体中文")},
        {QStringLiteral("zh-TW"), QStringLiteral("繁體中文")},
        {QStringLiteral("zh-HK"), QStringLiteral("香港中文")},
    };
    // A single lookup both tells an absent tag from a present one and gives the name, which is
    // copied out of the shared table.
    const auto it = names.constFind(tag);
    if (it == names.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace ql
