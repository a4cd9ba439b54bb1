#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

#include <initializer_list>

namespace ql::l10n {

/// One key's texts in a locale table: `other` is the text of a plain key; plural keys add their
/// one form and, where the key has one, their zero form.
struct Entry {
    const char16_t* other;
    const char16_t* one;
    const char16_t* zero;
};

/// The texts of one locale, one entry per key in key order.
struct LocaleTable {
    const char16_t* localeName;
    const Entry* entries;
};

/// A named value to put into a text at its "{name}" placeholder.
struct Argument {
    QStringView name;
    QString value;
};

/// Values as texts put them: integers as ASCII digits without grouping, reals in the shortest form
/// that reads back as the same value and always with a fractional part (12.0), text unchanged, any
/// other value by its text form. A value of any type (`QVariant`) that holds a whole real, as QML
/// hands over a day of the month, is written as that integer.
QString argument(int value);
QString argument(double value);
QString argument(const QString& value);
QString argument(const QVariant& value);

/// The plain text of `key`.
QString text(const LocaleTable& table, int key);

/// The text of `key` with each "{name}" placeholder replaced by its value, in one pass (values are
/// never searched for placeholders themselves).
QString fill(const LocaleTable& table, int key, std::initializer_list<Argument> arguments);

/// The plural form of `key` for `count`, filled like `fill`.
QString plural(const LocaleTable& table, int key, int count, std::initializer_list<Argument> arguments);

/// Which form a plural text takes.
enum class PluralForm { Zero, One, Other };

/// The form chosen for `count` under the plural rules of `localeName`: 0 takes the zero form when
/// the text has one, 1 the one form, any other count the form of its CLDR category (one → one,
/// zero → zero when given, every other category → other). Locales without rules (ht) give other.
PluralForm selectPluralForm(QStringView localeName, qint64 count, bool hasZeroForm);

/// The CLDR cardinal category ("zero", "one", "two", "few", "many", "other") of `count` under the
/// rules of `localeName` (its language's rules where the full name has none).
QString pluralCategory(QStringView localeName, qint64 count);

} // namespace ql::l10n
