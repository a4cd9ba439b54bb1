/*
 * Keeps date symbols and patterns by locale name, and writes and reads dates with them. The
 * Haitian Creole data is written out by hand, while the US English data is taken from ICU;
 * `loadDateIntlDataIfNotLoaded` puts both in the registry. A caller looks up a locale's data,
 * takes a pattern from it by skeleton and hands both to `formatDate`, which splits the pattern
 * into runs of letters and lets `field` write each one. `parseNumericDate` needs no locale data:
 * it turns a numeric pattern into a regular expression.
 */
#include "ql_localization/date_data.h"

#include <QRegularExpression>

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

// A function-local static, so the hash exists by the time of its first use, even if that comes
// from another static's initialisation.
QHash<QString, DateLocaleData>& registry()
{
    static QHash<QString, DateLocaleData> data;
    return data;
}

QString fromIcu(const icu::UnicodeString& text)
{
    // Both types hold UTF-16, so the units are copied as they are. The length is passed because
    // ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// `count` is the size of the whole array, not the number of items wanted: with `count` 8 and
// `first` 1 the result has seven entries, from index 1 to 7.
QStringList symbolList(const icu::UnicodeString* items, int32_t count, int32_t first = 0)
{
    QStringList out;
    for (int32_t i = first; i < count; ++i)
        out << fromIcu(items[i]);
    return out;
}

const QStringList& skeletons()
{
    // The space at the end of each piece matters: the literals are joined before the split, and
    // without it "yM" and "yMd" would merge into one skeleton.
    static const QStringList list = u"d E EEEE LLL LLLL M Md MEd MMM MMMd MMMEd MMMM MMMMd MMMMEEEEd QQQ QQQQ y yM "
                                    u"yMd yMEd yMMM yMMMd yMMMEd yMMMM yMMMMd yMMMMEEEEd yQQQ yQQQQ H Hm Hms j jm jms "
                                    u"jmv jmz jz m ms s v z zzzz ZZZZ"_s.split(u' ');
    return list;
}

// List order is part of the data, since `field` picks by index: months from January, weekdays from
// Sunday, the era before year 1 first, and a.m. before p.m.
DateLocaleData haitianCreole()
{
    DateLocaleData data;
    DateSymbols& s = data.symbols;
    s.months = u"janvye fevriye mas avril me jen jiyè dawou septanm oktòb novanm desanm"_s.split(u' ');
    s.standaloneMonths = s.months;
    s.shortMonths = u"jan. fev. mas avr. me jen jiy. out sep. okt. nov. des."_s.split(u' ');
    s.standaloneShortMonths = s.shortMonths;
    s.narrowMonths = u"J F M A M J J A S O N D"_s.split(u' ');
    s.weekdays = u"dimanch lendi madi mèkredi jedi vandredi samdi"_s.split(u' ');
    s.shortWeekdays = u"dim. len. mad. mèk. jed. van. sam."_s.split(u' ');
    s.narrowWeekdays = u"D L M M J V S"_s.split(u' ');
    s.eras = {u"av.JK."_s, u"ap.JK."_s};
    s.eraNames = {u"avan Jezikris"_s, u"aprè Jezikris"_s};
    s.quarters = {u"1. trimès"_s, u"2. trimès"_s, u"3. trimès"_s, u"4. trimès"_s};
    s.shortQuarters = {u"T1"_s, u"T2"_s, u"T3"_s, u"T4"_s};
    s.ampms = {u"a.m."_s, u"p.m."_s};
    s.firstDayOfWeek = 0;
    // The `j` skeletons are spelled out with `H` because `field` has no case for `j` and would
    // write the letter itself. As an example, "yMEd" maps to "EEE d.MM.y", which writes Tuesday 5
    // March 2024 as "mad. 5.03.2024".
    data.patterns = {
        {u"d"_s, u"d."_s},
        {u"E"_s, u"ccc"_s},
        {u"EEEE"_s, u"cccc"_s},
        {u"LLL"_s, u"LLL"_s},
        {u"LLLL"_s, u"LLLL"_s},
        {u"M"_s, u"L."_s},
        {u"Md"_s, u"d.M."_s},
        {u"MEd"_s, u"EEE d.M."_s},
        {u"MMM"_s, u"LLL"_s},
        {u"MMMd"_s, u"d. MMM"_s},
        {u"MMMEd"_s, u"EEE d. MMM"_s},
        {u"MMMM"_s, u"LLLL"_s},
        {u"MMMMd"_s, u"d. MMMM"_s},
        {u"MMMMEEEEd"_s, u"EEEE d. MMMM"_s},
        {u"QQQ"_s, u"QQQ"_s},
        {u"QQQQ"_s, u"QQQQ"_s},
        {u"y"_s, u"y"_s},
        {u"yM"_s, u"M.y"_s},
        {u"yMd"_s, u"d.M.y"_s},
        {u"yMEd"_s, u"EEE d.MM.y"_s},
        {u"yMMM"_s, u"MMM y"_s},
        {u"yMMMd"_s, u"d. MMM y"_s},
        {u"yMMMEd"_s, u"EEE d. MMM y"_s},
        {u"yMMMM"_s, u"MMMM y"_s},
        {u"yMMMMd"_s, u"d. MMMM y"_s},
        {u"yMMMMEEEEd"_s, u"EEEE d. MMMM y"_s},
        {u"yQQQ"_s, u"QQQ y"_s},
        {u"yQQQQ"_s, u"QQQQ y"_s},
        {u"H"_s, u"HH"_s},
        {u"Hm"_s, u"HH:mm"_s},
        {u"Hms"_s, u"HH:mm:ss"_s},
        {u"j"_s, u"HH"_s},
        {u"jm"_s, u"HH:mm"_s},
        {u"jms"_s, u"HH:mm:ss"_s},
        {u"jmv"_s, u"HH:mm v"_s},
        {u"jmz"_s, u"HH:mm z"_s},
        {u"jz"_s, u"HH z"_s},
        {u"m"_s, u"m"_s},
        {u"ms"_s, u"mm:ss"_s},
        {u"s"_s, u"s"_s},
        {u"v"_s, u"v"_s},
        {u"z"_s, u"z"_s},
        {u"zzzz"_s, u"zzzz"_s},
        {u"ZZZZ"_s, u"ZZZZ"_s},
    };
    return data;
}

DateLocaleData usEnglish()
{
    DateLocaleData data;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale("en_US");
    icu::DateFormatSymbols symbols(locale, status);
    int32_t n = 0;
    using S = icu::DateFormatSymbols;
    DateSymbols& s = data.symbols;
    // ICU returns a pointer to an array owned by `symbols` and sets `n` to its size, so each list
    // is copied before the next call reuses `items` and `n`.
    const icu::UnicodeString* items = symbols.getMonths(n, S::FORMAT, S::WIDE);
    s.months = symbolList(items, n);
    items = symbols.getMonths(n, S::STANDALONE, S::WIDE);
    s.standaloneMonths = symbolList(items, n);
    items = symbols.getMonths(n, S::FORMAT, S::ABBREVIATED);
    s.shortMonths = symbolList(items, n);
    items = symbols.getMonths(n, S::STANDALONE, S::ABBREVIATED);
    s.standaloneShortMonths = symbolList(items, n);
    items = symbols.getMonths(n, S::FORMAT, S::NARROW);
    s.narrowMonths = symbolList(items, n);
    // ICU's weekday arrays start with an empty entry at index 0.
    items = symbols.getWeekdays(n, S::FORMAT, S::WIDE);
    // Starting at 1 drops the empty entry, which puts Sunday at index 0 as `field` expects.
    s.weekdays = symbolList(items, n, 1);
    items = symbols.getWeekdays(n, S::FORMAT, S::ABBREVIATED);
    s.shortWeekdays = symbolList(items, n, 1);
    items = symbols.getWeekdays(n, S::FORMAT, S::NARROW);
    s.narrowWeekdays = symbolList(items, n, 1);
    items = symbols.getEras(n);
    s.eras = symbolList(items, n);
    items = symbols.getEraNames(n);
    s.eraNames = symbolList(items, n);
    items = symbols.getQuarters(n, S::FORMAT, S::WIDE);
    s.quarters = symbolList(items, n);
    items = symbols.getQuarters(n, S::FORMAT, S::ABBREVIATED);
    s.shortQuarters = symbolList(items, n);
    items = symbols.getAmPmStrings(n);
    s.ampms = symbolList(items, n);
    s.firstDayOfWeek = 6; // Sunday
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    for (const QString& skeleton : skeletons()) {
        // ICU finds the locale's pattern for each skeleton and replaces `j` with the hour style
        // the locale prefers. For US English that is `h` with the `a` marker, and `field` handles
        // both.
        const icu::UnicodeString pattern = generator->getBestPattern(
            icu::UnicodeString(reinterpret_cast<const UChar*>(skeleton.utf16()), int32_t(skeleton.size())), status);
        data.patterns.insert(skeleton, fromIcu(pattern));
    }
    return data;
}

// `width` is a minimum, as longer numbers are not cut: 5 with width 2 gives "05", and 2024 with
// width 1 stays "2024".
QString padded(int value, qsizetype width)
{
    return QString::number(value).rightJustified(width, u'0');
}

// An index outside the list gives an empty string, so month 0 of an invalid date, which becomes
// index -1, writes no name.
QString pick(const QStringList& list, qsizetype index)
{
    return index >= 0 && index < list.size() ? list[index] : QString();
}

// Writes one run of a pattern letter; `count` is the length of the run and selects between number,
// short, full and narrow forms.
QString field(QChar letter, qsizetype count, const QDateTime& time, const DateSymbols& s)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    // Qt counts Monday as 1 and Sunday as 7. The remainder turns 7 into 0 and leaves the others,
    // matching lists that start on Sunday.
    const int weekday = date.dayOfWeek() % 7; // Sunday 0
    switch (letter.unicode()) {
    case 'G':
        // The comparison serves as the index: 1 for years after 0, otherwise 0.
        return count >= 4 ? pick(s.eraNames, date.year() > 0) : pick(s.eras, date.year() > 0);
    case 'y':
        // Exactly two letters give the last two digits, so 2024 becomes "24". Any other count is
        // only a minimum width.
        return count == 2 ? padded(date.year() % 100, 2) : padded(date.year(), count);
    case 'Q':
        // Integer division groups the months in threes: May gives (5 - 1) / 3 = 1, the second
        // entry in the lists, or the number 2.
        return count >= 4   ? pick(s.quarters, (date.month() - 1) / 3)
               : count == 3 ? pick(s.shortQuarters, (date.month() - 1) / 3)
                            : padded((date.month() - 1) / 3 + 1, count);
    case 'M':
    case 'L': {
        // `L` takes the standalone names and `M` those used inside a date. The narrow names and
        // the numbers are the same for both.
        const bool alone = letter == u'L';
        if (count >= 5)
            return pick(s.narrowMonths, date.month() - 1);
        if (count == 4)
            return pick(alone ? s.standaloneMonths : s.months, date.month() - 1);
        if (count == 3)
            return pick(alone ? s.standaloneShortMonths : s.shortMonths, date.month() - 1);
        return padded(date.month(), count);
    }
    case 'd':
        return padded(date.day(), count);
    case 'E':
    case 'c':
        // A short `c` run writes the weekday as a number from 1 for Sunday to 7 for Saturday,
        // whereas `E` of the same length writes the short name.
        if (letter == u'c' && count < 3)
            return QString::number(weekday + 1);
        return count >= 5   ? pick(s.narrowWeekdays, weekday)
               : count == 4 ? pick(s.weekdays, weekday)
                            : pick(s.shortWeekdays, weekday);
    case 'H':
        return padded(clock.hour(), count);
    case 'h':
        // Hours 0 and 12 both leave remainder 0 and are written as 12; hour 13 gives 1.
        return padded(clock.hour() % 12 == 0 ? 12 : clock.hour() % 12, count);
    case 'm':
        return padded(clock.minute(), count);
    case 's':
        return padded(clock.second(), count);
    case 'a':
        return pick(s.ampms, clock.hour() >= 12);
    case 'v':
    case 'z':
    case 'Z':
        // The run's length plays no part here: each of these letters writes the same abbreviation.
        return time.timeZoneAbbreviation();
    default:
        return QString(count, letter);
    }
}

} // namespace

const DateLocaleData* dateLocaleData(const QString& localeName)
{
    // The name has to match exactly; falling back from a regional name to its language is left to
    // the caller.
    const auto it = registry().constFind(localeName);
    return it == registry().constEnd() ? nullptr : &*it;
}

void registerDateLocale(const QString& localeName, DateLocaleData data)
{
    registry().insert(localeName, std::move(data));
}

void loadDateIntlDataIfNotLoaded()
{
    static bool loaded = false;
    if (loaded)
        return;
    // From here on later calls return at once, so data registered after the first load is not
    // overwritten by it. Data registered for "en_US" or "ht" before the first load is replaced.
    loaded = true;
    registerDateLocale(u"en_US"_s, usEnglish());
    registerDateLocale(u"ht"_s, haitianCreole());
}

// Walks the pattern once from left to right. With the Haitian Creole data, "d. MMMM y" and 5 March
// 2024 give "5", ". ", "mas", " " and "2024".
QString formatDate(const QDateTime& time, const QString& pattern, const DateLocaleData& data)
{
    QString out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            const qsizetype close = pattern.indexOf(u'\'', i + 1);
            // Two quotes side by side stand for one quote character, not for an empty literal.
            if (close == i + 1) {
                out += u'\'';
                i += 2;
                continue;
            }
            // Without a closing quote the rest of the pattern is literal, and `i` then lands past
            // the end, which stops the loop.
            const qsizetype end = close < 0 ? pattern.size() : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Only ASCII letters are fields. Signs, spaces and accented letters are copied unchanged.
        if (!c.isLetter() || c.unicode() > 127) {
            out += c;
            ++i;
            continue;
        }
        qsizetype count = 1;
        while (i + count < pattern.size() && pattern[i + count] == c)
            ++count;
        out += field(c, count, time, data.symbols);
        i += count;
    }
    return out;
}

// Builds an anchored expression with one capture group per field and notes the field letters in
// `order`. For "d.M.y" the groups take 1 to 2, 1 to 2 and 1 to 4 digits, so "5.3.2024" gives day
// 5, month 3 and year 2024.
std::optional<QDate> parseNumericDate(const QString& text, const QString& pattern)
{
    QString expression = u"^"_s;
    QList<QChar> order;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        qsizetype count = 1;
        while (i + count < pattern.size() && pattern[i + count] == c)
            ++count;
        if (c == u'd' || c == u'M') {
            // A doubled letter demands exactly two digits: "dd" accepts "05" but not "5".
            expression += count >= 2 ? u"(\\d{2})"_s : u"(\\d{1,2})"_s;
            order << c;
        } else if (c == u'y') {
            expression += u"(\\d{1,4})"_s;
            order << c;
        } else {
            // Escaping keeps separators literal; an unescaped "." would match any character.
            expression += QRegularExpression::escape(QString(count, c));
        }
        i += count;
    }
    expression += u'$';
    const QRegularExpressionMatch match = QRegularExpression(expression).match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int day = 0, month = 0, year = 0;
    for (qsizetype n = 0; n < order.size(); ++n) {
        // Group 0 is the whole match, so the field at position `n` is in group `n + 1`.
        const int value = match.captured(int(n + 1)).toInt();
        if (order[n] == u'd')
            day = value;
        else if (order[n] == u'M')
            month = value;
        else
            year = value;
    }
    // The expression checks only digits and separators, so "31.2.2024" gets this far and is
    // refused here. A field missing from the pattern stays 0, which QDate also treats as invalid.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace ql
