/*
 * Turns locale tags into language, script and country, and picks a supported locale from a list of
 * preferences. Parsing moves through the tag from left to right, fixes the letter case of each
 * part and then maps deprecated codes, so later lookups can compare plain strings. The resolver
 * checks the preferences against two fixed lists and ranks a language match above a match by
 * country alone. The alias and locale lists are function-local statics, built on first use and
 * then shared.
 */
#include "ql_localization/locale_id.h"

#include <QHash>

#include <optional>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

// Deprecated language subtags of the IANA registry and their preferred values. Only the two-letter
// rows can reach a supported language; the others give unsupported locales their preferred form.
const QHash<QString, QString>& languageAliases()
{
    // Keys are lower case and matched exactly, so a code must be lower-cased before the lookup.
    static const QHash<QString, QString> aliases {
        {u"in"_s, u"id"_s},   {u"iw"_s, u"he"_s},   {u"ji"_s, u"yi"_s},   {u"jw"_s, u"jv"_s},   {u"mo"_s, u"ro"_s},
        {u"aam"_s, u"aas"_s}, {u"adp"_s, u"dz"_s},  {u"aue"_s, u"ktz"_s}, {u"ayx"_s, u"nun"_s}, {u"bgm"_s, u"bcg"_s},
        {u"bjd"_s, u"drl"_s}, {u"ccq"_s, u"rki"_s}, {u"cjr"_s, u"mom"_s}, {u"cka"_s, u"cmr"_s}, {u"cmk"_s, u"xch"_s},
        {u"coy"_s, u"pij"_s}, {u"cqu"_s, u"quh"_s}, {u"drh"_s, u"khk"_s}, {u"drw"_s, u"prs"_s}, {u"gav"_s, u"dev"_s},
        {u"gfx"_s, u"vaj"_s}, {u"ggn"_s, u"gvr"_s}, {u"gti"_s, u"nyc"_s}, {u"guv"_s, u"duz"_s}, {u"hrr"_s, u"jal"_s},
        {u"ibi"_s, u"opa"_s}, {u"ilw"_s, u"gal"_s}, {u"jeg"_s, u"oyb"_s}, {u"kgc"_s, u"tdf"_s}, {u"kgh"_s, u"kml"_s},
        {u"koj"_s, u"kwv"_s}, {u"krm"_s, u"bmf"_s}, {u"ktr"_s, u"dtp"_s}, {u"kvs"_s, u"gdj"_s}, {u"kwq"_s, u"yam"_s},
        {u"kxe"_s, u"tvd"_s}, {u"kzj"_s, u"dtp"_s}, {u"kzt"_s, u"dtp"_s}, {u"lii"_s, u"raq"_s}, {u"lmm"_s, u"rmx"_s},
        {u"meg"_s, u"cir"_s}, {u"mst"_s, u"mry"_s}, {u"mwj"_s, u"vaj"_s}, {u"myt"_s, u"mry"_s}, {u"nad"_s, u"xny"_s},
        {u"ncp"_s, u"kdz"_s}, {u"nnx"_s, u"ngv"_s}, {u"nts"_s, u"pij"_s}, {u"oun"_s, u"vaj"_s}, {u"pcr"_s, u"adx"_s},
        {u"pmc"_s, u"huw"_s}, {u"pmu"_s, u"phr"_s}, {u"ppa"_s, u"bfy"_s}, {u"ppr"_s, u"lcq"_s}, {u"pry"_s, u"prt"_s},
        {u"puz"_s, u"pub"_s}, {u"sca"_s, u"hle"_s}, {u"skk"_s, u"oyb"_s}, {u"tdu"_s, u"dtp"_s}, {u"thc"_s, u"tpo"_s},
        {u"thx"_s, u"oyb"_s}, {u"tie"_s, u"ras"_s}, {u"tkk"_s, u"twm"_s}, {u"tlw"_s, u"weo"_s}, {u"tmp"_s, u"tyj"_s},
        {u"tne"_s, u"kak"_s}, {u"tnf"_s, u"prs"_s}, {u"tsf"_s, u"taj"_s}, {u"uok"_s, u"ema"_s}, {u"xba"_s, u"cax"_s},
        {u"xia"_s, u"acn"_s}, {u"xkh"_s, u"waw"_s}, {u"xsj"_s, u"suj"_s}, {u"ybd"_s, u"rki"_s}, {u"yma"_s, u"lrr"_s},
        {u"ymt"_s, u"mtm"_s}, {u"yos"_s, u"zom"_s}, {u"yuu"_s, u"yug"_s},
    };
    return aliases;
}

const QHash<QString, QString>& regionAliases()
{
    // Region keys are upper case, the form that parse gives to a two-letter country; three-digit
    // regions have no row and stay as they are.
    static const QHash<QString, QString> aliases {
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return aliases;
}

} // namespace

namespace {

bool isAsciiLetter(QChar c)
{
    // The ranges are spelled out because QChar::isLetter also accepts letters outside ASCII, which
    // have no place in a tag.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isSeparator(QChar c)
{
    return c == u'-' || c == u'_';
}

// Whether `count` characters from `at` all pass `test`.
bool run(const QString& tag, qsizetype at, qsizetype count, bool (*test)(QChar))
{
    // Checking the length first keeps the loop within the text, so callers may pass a position
    // past the end.
    if (at + count > tag.size())
        return false;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!test(tag[i]))
            return false;
    }
    return true;
}

// The end of the tag; a final line feed counts as its end too.
bool atEnd(const QString& tag, qsizetype at)
{
    return at == tag.size() || (at == tag.size() - 1 && tag[at] == u'\n');
}

// Where a subtag may end: at the end or before a separator.
bool subtagEnds(const QString& tag, qsizetype at)
{
    return atEnd(tag, at) || (at < tag.size() && isSeparator(tag[at]));
}

} // namespace

// language (2-8 letters), then optionally a script (4 letters) and a region (2 letters or 3 digits), each
// after '-' or '_'; anything after a further separator is ignored (one line, a final line feed allowed).
LocaleId LocaleId::parse(const QString& tag)
{
    qsizetype at = 0;
    while (at < tag.size() && isAsciiLetter(tag[at]))
        ++at;
    // The letters must stop at the end or at a separator: "en-GB" stops at 2 and goes on, while
    // "e", "en1" and a nine-letter word give an empty locale.
    if (at < 2 || at > 8 || !subtagEnds(tag, at))
        return {};
    LocaleId locale;
    locale.language = tag.left(at).toLower();
    // A script counts when its four letters end at a subtag boundary. For "zh-Hant-TW", at is 2,
    // "Hant" spans 3 to 6 and at moves to 7, the next separator; "en-GB" fails the length check
    // and leaves at on its hyphen for the country test.
    if (!atEnd(tag, at) && run(tag, at + 1, 4, isAsciiLetter) && subtagEnds(tag, at + 5)) {
        const QString script = tag.mid(at + 1, 4);
        locale.script = script.left(1).toUpper() + script.mid(1).toLower();
        at += 5;
    }
    // Here at is on a separator, so the subtag starts at + 1. "es-419" fails the two-letter test
    // and passes the three-digit one; a subtag that fits neither leaves the country empty and is
    // ignored with the rest.
    if (!atEnd(tag, at)) {
        if (run(tag, at + 1, 2, isAsciiLetter) && subtagEnds(tag, at + 3)) {
            locale.country = tag.mid(at + 1, 2).toUpper();
            at += 3;
        } else if (run(tag, at + 1, 3, isAsciiDigit) && subtagEnds(tag, at + 4)) {
            locale.country = tag.mid(at + 1, 3);
            at += 4;
        }
    }
    // The rest, after a separator: no line breaks but a final one.
    if (!atEnd(tag, at)) {
        const qsizetype lineFeed = tag.indexOf(u'\n', at);
        if (lineFeed >= 0 && lineFeed != tag.size() - 1)
            return {};
    }
    return locale.normalized();
}

LocaleId LocaleId::normalized() const
{
    // Each code gets one lookup with itself as the default, so unlisted and empty codes come back
    // unchanged. The script is carried over as it is.
    return {languageAliases().value(language, language), script, regionAliases().value(country, country)};
}

QString LocaleId::toString() const
{
    QStringList parts {language};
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
    static const QStringList codes =
        QStringLiteral("ar da de el en es fi fr he hi ht id it ja ko nl no pt ru sv th tl tr ur vi zh").split(u' ');
    return codes;
}

const QStringList& supportedLocaleTags()
{
    static const QStringList tags =
        QStringLiteral("ar da de el en en-GB es es-419 fi fr fr-CA he hi ht id it ja ko nl no pt pt-BR ru sv th tl tr "
                       "ur vi zh zh-HK zh-TW")
            .split(u' ');
    return tags;
}

bool isSupportedLocale(const LocaleId& locale)
{
    // The country plays no part: "fr-BE" counts as supported through "fr".
    return supportedLanguageCodes().contains(locale.normalized().language);
}

LocaleId resolveLocale(const QList<LocaleId>& preferred)
{
    const auto variantOf = [](const LocaleId& locale) -> std::optional<LocaleId> {
        // Dropping the script lets "zh-Hant-TW" match zh-TW. A locale without a country is no
        // variant; the loop below handles it as a language match.
        const LocaleId variant {locale.language, {}, locale.country};
        if (locale.country.isEmpty() || !supportedLocaleTags().contains(variant.tag()))
            return std::nullopt;
        return variant;
    };
    std::optional<LocaleId> languageMatch;
    std::optional<LocaleId> countryMatch;
    for (qsizetype i = 0; i < preferred.size(); ++i) {
        const LocaleId locale = preferred[i].normalized();
        // A language match waits only for the next preferences of the same language, which may name
        // one of its variants ("fr-BE", "fr-CA" gives fr-CA).
        if (languageMatch && languageMatch->language != locale.language)
            return *languageMatch;
        if (const auto variant = variantOf(locale))
            return *variant;
        if (!languageMatch && supportedLanguageCodes().contains(locale.language))
            languageMatch = LocaleId {locale.language, {}, {}};
        // Kept in reserve while the loop goes on: for "yue-HK", "de" this holds zh-HK, but the
        // later language match makes the result de. Each country occurs once in the supported
        // tags, so the first hit is the only one.
        if (!countryMatch && !locale.country.isEmpty()) {
            for (const QString& tag : supportedLocaleTags()) {
                const LocaleId supported = LocaleId::parse(tag);
                if (supported.country == locale.country) {
                    countryMatch = supported;
                    break;
                }
            }
        }
    }
    if (languageMatch)
        return *languageMatch;
    if (countryMatch)
        return *countryMatch;
    // Reached for an empty list too, and for preferences that match neither by language nor by
    // country.
    return {QStringLiteral("en"), {}, {}};
}

} // namespace ql
