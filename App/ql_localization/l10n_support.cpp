/*
 * Turns entries of a locale table into finished texts. The `argument` overloads convert values to
 * strings, `fill` puts them into an entry's general text, and `plural` first picks the zero, one
 * or other text by count. That choice combines fixed rules for 0 and 1 with ICU's plural rules,
 * which are cached by locale name.
 */
#include "ql_localization/l10n_support.h"

#include <QHash>
#include <QLocale>

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <cmath>
#include <memory>

namespace ql::l10n {

QString argument(int value)
{
    return QString::number(value);
}

QString argument(double value)
{
    // NaN and the infinities are handled first because they have no digits, and the ".0" step
    // below would be added to their names.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Uses the fewest digits that still identify the value, without an exponent: 0.1 gives "0.1",
    // while 5.0 gives "5" and then "5.0".
    QString digits = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!digits.contains(u'.'))
        digits += QStringLiteral(".0");
    return digits;
}

QString argument(const QString& value)
{
    return value;
}

QString argument(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        // QML numbers arrive as reals even when whole (a date's day of the month): a whole number in
        // a value of any type is written as the integer it stands for, "5", not "5.0".
        const double number = value.toDouble();
        // The size limit keeps the cast within qint64. Infinity passes the first test but fails
        // this one, and NaN fails the first, so both reach `argument(double)`.
        if (std::trunc(number) == number && std::abs(number) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(number));
        return argument(number);
    }
    default:
        return value.toString();
    }
}

QString text(const LocaleTable& table, int key)
{
    // Placeholders stay as they are; use `fill` for an entry that has them. `key` is used as an
    // index unchecked, so it must be valid for the table.
    return QString::fromUtf16(table.entries[key].other);
}

namespace {

// Replaces each `{name}` that has an argument. Inserted values are not scanned again, so braces
// inside a value stay as text.
QString fillTemplate(QStringView tmpl, std::initializer_list<Argument> arguments)
{
    QString out;
    out.reserve(tmpl.size() + 16);
    qsizetype i = 0;
    while (i < tmpl.size()) {
        if (tmpl[i] == u'{') {
            const qsizetype close = tmpl.indexOf(u'}', i + 1);
            if (close > i) {
                const QStringView name = tmpl.sliced(i + 1, close - i - 1);
                const Argument* match = nullptr;
                // The search runs to the end, so if a name is given twice the last one wins.
                for (const Argument& argument : arguments) {
                    if (argument.name == name)
                        match = &argument;
                }
                if (match) {
                    out += match->value;
                    i = close + 1;
                    continue;
                }
            }
        }
        // Also reached by a brace with no closing partner or an unknown name, which therefore
        // stays visible in the result.
        out += tmpl[i];
        ++i;
    }
    return out;
}

const icu::PluralRules* rulesFor(QStringView localeName)
{
    // One rules object per locale name for the run; the UI thread is the only user.
    static QHash<QString, std::shared_ptr<icu::PluralRules>> cache;
    const QString name = localeName.toString();
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return it->get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(name.toUtf8().constData());
    std::shared_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, status));
    // A failed lookup is cached as null too, so it is not tried again for that name. The returned
    // pointer stays valid because the cache shares ownership of the rules.
    if (U_FAILURE(status))
        rules.reset();
    cache.insert(name, rules);
    return rules.get();
}

bool hasNoRules(QStringView localeName)
{
    // Haitian Creole has no CLDR plural rules: every count is "other".
    return localeName == u"ht" || localeName.startsWith(u"ht_");
}

} // namespace

QString pluralCategory(QStringView localeName, qint64 count)
{
    if (hasNoRules(localeName))
        return QStringLiteral("other");
    const icu::PluralRules* rules = rulesFor(localeName);
    if (!rules)
        return QStringLiteral("other");
    const icu::UnicodeString keyword = rules->select(static_cast<double>(count));
    return QString(reinterpret_cast<const QChar*>(keyword.getBuffer()), keyword.length());
}

// The order decides: an entry's own zero text wins for 0, and 1 takes the singular before any
// locale rule is asked. Haitian Creole thus gets One for 1 although its category is "other".
PluralForm selectPluralForm(QStringView localeName, qint64 count, bool hasZeroForm)
{
    if (count == 0 && hasZeroForm)
        return PluralForm::Zero;
    if (count == 1)
        return PluralForm::One;
    const QString category = pluralCategory(localeName, count);
    // Covers counts besides 1 that a language treats as singular, such as 21 in Russian.
    // Categories without a form here, such as "few" and "many", end as Other.
    if (category == u"one")
        return PluralForm::One;
    if (category == u"zero" && hasZeroForm)
        return PluralForm::Zero;
    return PluralForm::Other;
}

QString fill(const LocaleTable& table, int key, std::initializer_list<Argument> arguments)
{
    return fillTemplate(QStringView(table.entries[key].other), arguments);
}

// `count` only selects the text; to appear in it, the number must also be among `arguments`.
QString plural(const LocaleTable& table, int key, int count, std::initializer_list<Argument> arguments)
{
    const Entry& entry = table.entries[key];
    const char16_t* form = entry.other;
    // Passing whether a zero text exists means Zero is never chosen for an entry without one. One
    // is chosen without such a check, so entries used here need a `one` text.
    switch (selectPluralForm(QStringView(table.localeName), count, entry.zero != nullptr)) {
    case PluralForm::Zero:
        form = entry.zero;
        break;
    case PluralForm::One:
        form = entry.one;
        break;
    case PluralForm::Other:
        break;
    }
    return fillTemplate(QStringView(form), arguments);
}

} // namespace ql::l10n
