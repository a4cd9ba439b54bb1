#include "core/utils/icu_date_format.h"

#include "kernel/errors.h"

#include <QHash>
#include <QTimeZone>

#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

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

// The ICU zone that shows `time`'s own wall clock: its IANA zone when ICU knows it with the same offset
// at that instant, else a fixed offset.
std::unique_ptr<icu::TimeZone> zoneFor(const QDateTime& time)
{
    const int offsetMs = time.offsetFromUtc() * 1000;
    QByteArray id;
    switch (time.timeSpec()) {
    case Qt::TimeZone:
        id = time.timeZone().id();
        break;
    case Qt::LocalTime:
        id = QTimeZone::systemTimeZoneId();
        break;
    case Qt::UTC:
        id = "Etc/UTC";
        break;
    case Qt::OffsetFromUTC:
        break;
    }
    if (!id.isEmpty()) {
        std::unique_ptr<icu::TimeZone> zone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.toStdString())));
        if (zone && *zone != icu::TimeZone::getUnknown()) {
            UErrorCode status = U_ZERO_ERROR;
            int32_t raw = 0;
            int32_t dst = 0;
            zone->getOffset(UDate(time.toMSecsSinceEpoch()), false, raw, dst, status);
            if (U_SUCCESS(status) && raw + dst == offsetMs)
                return zone;
        }
    }
    return std::make_unique<icu::SimpleTimeZone>(offsetMs, icu::UnicodeString(u"Etc/Custom"));
}

// ICU stops formatting at a letter it does not know; take such letters literally instead ("T" in
// "yyyy-MM-ddTHH:mm").
QString quoteUnknownLetters(const QString& pattern)
{
    static const QString known =
        QString(reinterpret_cast<const QChar*>(icu::DateFormatSymbols::getPatternUChars()));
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
        generator.reset(
            icu::DateTimePatternGenerator::createInstance(icu::Locale(localeName.constData()), status));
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
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(toIcu(quoteUnknownLetters(pattern)),
                                    icu::Locale(icuLocaleName(locale).constData()), status);
    if (U_FAILURE(status))
        throw ArgumentError("Invalid date pattern", "pattern", pattern.toStdString());
    formatter.adoptTimeZone(zoneFor(time).release());
    icu::UnicodeString out;
    icu::FieldPosition position;
    formatter.format(UDate(time.toMSecsSinceEpoch()), out, position, status);
    if (U_FAILURE(status))
        throw ArgumentError("Invalid date pattern", "pattern", pattern.toStdString());
    return fromIcu(out);
}

} // namespace ql::icu_date
