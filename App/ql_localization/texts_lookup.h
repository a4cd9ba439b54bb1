#pragma once

#include "kernel/errors.h"
#include "ql_localization/locale_id.h"

#include <QStringView>

#include <memory>
#include <optional>

namespace ql {

/// The name of the texts that serve `locale` ("en_GB", "zh", …), deprecated codes replaced first:
/// the country variant for en-GB, es-419, fr-CA, pt-BR, zh-HK and zh-TW, else the language (zh with
/// any other country or none is Simplified Chinese). The script is never looked at. Nothing when the
/// language is none of the 26. Every set of texts (the app's, the chat's) is chosen by this one rule.
std::optional<QString> textsLocaleName(const LocaleId& locale);

/// The failure of a lookup of the texts class `textsClass` ("L10n", "QLChatL10n") for an unsupported
/// locale, naming the locale with its script and country.
QString unsupportedLocaleMessage(QStringView textsClass, const LocaleId& locale);

/// The texts of `locale`: `create` makes them from the name `textsLocaleName` gives (each generated
/// texts class has one). Throws `UnsupportedError` with `unsupportedLocaleMessage` when no texts serve it.
template<typename Texts>
std::unique_ptr<Texts> lookupTexts(const LocaleId& locale, QStringView textsClass,
                                   std::unique_ptr<Texts> (*create)(QStringView localeName))
{
    const LocaleId normalized = locale.normalized();
    if (const std::optional<QString> name = textsLocaleName(normalized)) {
        if (std::unique_ptr<Texts> texts = create(*name))
            return texts;
    }
    throw UnsupportedError(unsupportedLocaleMessage(textsClass, normalized).toStdString());
}

} // namespace ql
