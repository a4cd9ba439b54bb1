/*
 * Holds the locale choice, reads it from a key-value store at construction and writes it back on a
 * switch. A switch normalises the locale, sets the process-wide formatting default, announces the
 * change and then starts the write. The formatting name is a function-local static, so it belongs
 * to no Language object.
 */
#include "ql_localization/language.h"

#include "ql_localization/language_store.h"
#include "ql_logging/log.h"

#include <QLocale>

namespace ql {

namespace {

std::optional<QString>& formattingLocaleName()
{
    static std::optional<QString> name;
    return name;
}

// Key and tag are taken by value so that they live in the coroutine frame after the caller's
// temporaries are gone; the store is a reference and must outlive the write. Failures are caught
// here because nobody awaits the task.
QCoro::Task<void> storeTag(LanguageStore& store, QString key, std::optional<QString> tag)
{
    try {
        if (tag)
            co_await store.putString(key, *tag);
        else
            co_await store.remove(key);
    } catch (const std::exception& failure) {
        Log::w(QStringLiteral("Language"),
               QStringLiteral("Could not store the language choice: ") + QString::fromUtf8(failure.what()));
    }
}

} // namespace

Language::Language(LanguageStore& store, QObject* parent) : QObject(parent), m_store(store), m_state(loadLocale()) {}

std::optional<LocaleId> Language::loadLocale() const
{
    const QString value = m_store.getString(storageKey);
    if (value.isEmpty())
        return std::nullopt;
    // The split relies on a two-letter language: "es-419" gives left(2) "es" and mid(3) "419".
    if (value.contains(u'-'))
        return LocaleId {value.left(2), {}, value.mid(3)};
    return LocaleId {value, {}, {}};
}

void Language::switchLocale(std::optional<LocaleId> locale)
{
    if (locale)
        locale = locale->normalized();
    m_state = locale;
    // Set before the change is announced: pages that rebuild on it format with the new locale.
    setDefaultFormattingLocale(locale ? std::optional<QString>(locale->formattingName()) : std::nullopt);
    Q_EMIT stateChanged();
    // Started, not awaited: the choice holds for the run even when the write fails.
    storeTag(m_store, storageKey, locale ? std::optional<QString>(locale->tag()) : std::nullopt);
}

QString defaultFormattingLocale()
{
    return formattingLocaleName().value_or(QStringLiteral("en_US"));
}

void setDefaultFormattingLocale(std::optional<QString> name)
{
    formattingLocaleName() = name;
    QLocale::setDefault(QLocale(defaultFormattingLocale()));
}

} // namespace ql
