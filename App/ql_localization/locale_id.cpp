#include "ql_localization/locale_id.h"

#include <QHash>
#include <QRegularExpression>

namespace ql {

namespace {

// Deprecated language subtags and their preferred values. Only the two-letter rows can reach a
// supported language; the three-letter ones are kept for the text form of unsupported locales.
const QHash<QString, QString>& languageAliases()
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("drw"), QStringLiteral("prs")},
        {QStringLiteral("tnf"), QStringLiteral("prs")},
    };
    return aliases;
}

const QHash<QString, QString>& regionAliases()
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return aliases;
}

} // namespace

LocaleId LocaleId::parse(const QString& tag)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^([A-Za-z]{2,8})(?:[-_]([A-Za-z]{4}))?(?:[-_]([A-Za-z]{2}|[0-9]{3}))?(?:[-_].*)?$"));
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch())
        return {};
    LocaleId locale;
    locale.language = match.captured(1).toLower();
    locale.language = languageAliases().value(locale.language, locale.language);
    const QString script = match.captured(2);
    if (!script.isEmpty())
        locale.script = script.left(1).toUpper() + script.mid(1).toLower();
    locale.country = match.captured(3).toUpper();
    locale.country = regionAliases().value(locale.country, locale.country);
    return locale;
}

QString LocaleId::toString() const
{
    QStringList parts{language};
    if (!script.isEmpty())
        parts << script;
    if (!country.isEmpty())
        parts << country;
    return parts.join(u'_');
}

QString LocaleId::tag() const
{
    return country.isEmpty() ? language : language + u'-' + country;
}

QString LocaleId::formattingName() const
{
    return country.isEmpty() ? language : language + u'_' + country;
}

const QStringList& supportedLanguageCodes()
{
    static const QStringList codes = QStringLiteral(
        "ar da de el en es fi fr he hi ht id it ja ko nl no pt ru sv th tl tr ur vi zh").split(u' ');
    return codes;
}

const QStringList& supportedLocaleTags()
{
    static const QStringList tags = QStringLiteral(
        "ar da de el en en-GB es es-419 fi fr fr-CA he hi ht id it ja ko nl no pt pt-BR ru sv th tl tr "
        "ur vi zh zh-HK zh-TW").split(u' ');
    return tags;
}

bool isSupportedLocale(const LocaleId& locale)
{
    return supportedLanguageCodes().contains(locale.language);
}

LocaleId resolveLocale(const QList<LocaleId>& preferred)
{
    for (const LocaleId& locale : preferred) {
        if (!locale.country.isEmpty() && supportedLocaleTags().contains(locale.tag()))
            return {locale.language, {}, locale.country};
    }
    for (const LocaleId& locale : preferred) {
        if (isSupportedLocale(locale))
            return {locale.language, {}, {}};
    }
    return {QStringLiteral("en"), {}, {}};
}

} // namespace ql
