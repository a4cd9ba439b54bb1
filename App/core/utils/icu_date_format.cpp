#include "core/utils/icu_date_format.h"

#include "kernel/errors.h"

#include <QHash>
#include <QTimeZone>

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

namespace ql::icu_date {

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The system zone's id. Looking it up reads the file system (a dozen or more calls each time), so it is
// looked up at most once a second: a change of the system's zone shows within that second.
QByteArray systemZoneIdNow()
{
    thread_local QByteArray id;
    thread_local std::chrono::steady_clock::time_point checked;
    const auto now = std::chrono::steady_clock::now();
    if (id.isEmpty() || now - checked >= std::chrono::seconds(1)) {
        id = QTimeZone::systemTimeZoneId();
        checked = now;
    }
    return id;
}

// ICU zones by IANA id, made once each (null for an id ICU does not know).
const icu::TimeZone* icuZoneById(const QByteArray& id)
{
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::TimeZone>> zones;
    const std::string key = id.toStdString();
    auto found = zones.find(key);
    if (found == zones.end()) {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(key)));
        if (zone && *zone == icu::TimeZone::getUnknown())
            zone.reset();
        // Ids come from the system and from records: keep the table small.
        if (zones.size() >= 64)
            zones.clear();
        found = zones.emplace(key, std::move(zone)).first;
    }
    return found->second.get();
}

// The zone that shows `time`'s own wall clock, as a key for the formatter table: its IANA id when ICU knows
// the zone with the same offset at that instant, else "+<offset in ms>" for a fixed offset.
std::string zoneKeyFor(const QDateTime& time)
{
    const int offsetMs = time.offsetFromUtc() * 1000;
    QByteArray id;
    switch (time.timeSpec()) {
    case Qt::TimeZone:
        id = time.timeZone().id();
        break;
    case Qt::LocalTime:
        id = systemZoneIdNow();
        break;
    case Qt::UTC:
        id = "Etc/UTC";
        break;
    case Qt::OffsetFromUTC:
        break;
    }
    if (!id.isEmpty()) {
        if (const icu::TimeZone* zone = icuZoneById(id)) {
            UErrorCode status = U_ZERO_ERROR;
            int32_t raw = 0;
            int32_t dst = 0;
            zone->getOffset(UDate(time.toMSecsSinceEpoch()), false, raw, dst, status);
            if (U_SUCCESS(status) && raw + dst == offsetMs)
                return id.toStdString();
        }
    }
    // Built by appending: GCC 12 warns (-Wrestrict, a false positive) on "+" + std::to_string(…) at -O2.
    std::string key(1, '+');
    key += std::to_string(offsetMs);
    return key;
}

std::unique_ptr<icu::TimeZone> zoneForKey(const std::string& key)
{
    if (key.starts_with('+'))
        return std::make_unique<icu::SimpleTimeZone>(std::stoi(key.substr(1)), icu::UnicodeString(u"Etc/Custom"));
    return std::unique_ptr<icu::TimeZone>(icuZoneById(QByteArray::fromStdString(key))->clone());
}

// ICU stops formatting at a letter it does not know; take such letters literally instead ("T" in
// "yyyy-MM-ddTHH:mm").
QString quoteUnknownLetters(const QString& pattern)
{
    static const QString known = QString(reinterpret_cast<const QChar*>(icu::DateFormatSymbols::getPatternUChars()));
    QString out;
    out.reserve(pattern.size() + 8);
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == u'\'')
            quoted = !quoted;
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!quoted && letter && !known.contains(c))
            out += u'\'' + QString(c) + u'\'';
        else
            out += c;
    }
    return out;
}

} // namespace

QByteArray icuLocaleName(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return "en_US_POSIX";
    return locale.name().toLatin1();
}

QString patternForSkeleton(const QString& skeleton, const QLocale& locale)
{
    // Building a generator loads the locale's data: keep one per locale, and each pattern found.
    static QHash<QByteArray, std::shared_ptr<icu::DateTimePatternGenerator>> generators;
    static QHash<QString, QString> patterns;

    const QByteArray localeName = icuLocaleName(locale);
    const QString key = QString::fromLatin1(localeName) + u'|' + skeleton;
    if (auto found = patterns.constFind(key); found != patterns.cend())
        return *found;

    auto& generator = generators[localeName];
    if (!generator) {
        UErrorCode status = U_ZERO_ERROR;
        generator.reset(icu::DateTimePatternGenerator::createInstance(icu::Locale(localeName.constData()), status));
        if (U_FAILURE(status))
            generator.reset();
    }
    QString pattern = skeleton;
    if (generator) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString best = generator->getBestPattern(toIcu(skeleton), status);
        if (U_SUCCESS(status))
            pattern = fromIcu(best);
    }
    patterns.insert(key, pattern);
    return pattern;
}

QString format(const QDateTime& time, const QString& pattern, const QLocale& locale)
{
    // Building a formatter loads the locale's symbols and calendar: keep one per locale, pattern and zone
    // (a list of alerts in one zone and language needs one).
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formatters;
    const QByteArray localeName = icuLocaleName(locale);
    const std::string zoneKey = zoneKeyFor(time);
    std::string key = localeName.toStdString();
    key += '\n';
    key += pattern.toStdString();
    key += '\n';
    key += zoneKey;
    auto found = formatters.find(key);
    if (found == formatters.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto formatter = std::make_unique<icu::SimpleDateFormat>(toIcu(quoteUnknownLetters(pattern)),
                                                                 icu::Locale(localeName.constData()), status);
        if (U_FAILURE(status))
            throw ArgumentError("Invalid date pattern", "pattern", pattern.toStdString());
        formatter->adoptTimeZone(zoneForKey(zoneKey).release());
        // Patterns may come from callers: keep the table small.
        if (formatters.size() >= 128)
            formatters.clear();
        found = formatters.emplace(std::move(key), std::move(formatter)).first;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    icu::FieldPosition position;
    found->second->format(UDate(time.toMSecsSinceEpoch()), out, position, status);
    if (U_FAILURE(status))
        throw ArgumentError("Invalid date pattern", "pattern", pattern.toStdString());
    return fromIcu(out);
}

} // namespace ql::icu_date
