#pragma once

#include "ql_localization/locale_id.h"

#include <QObject>

#include <optional>

namespace ql {

class LanguageStore;

/// The member's chosen locale (`languageProvider`'s notifier): one of the 32 supported locales, or
/// nothing to follow the system. Kept under "SELECTED_LANGUAGE" in the general box.
class Language : public QObject {
    Q_OBJECT

public:
    static inline const QString storageKey = QStringLiteral("SELECTED_LANGUAGE");

    /// Starts with the stored choice (`loadLocale`); the default formatting locale is left alone.
    explicit Language(LanguageStore& store, QObject* parent = nullptr);

    const std::optional<LocaleId>& state() const { return m_state; }

    /// The stored choice: nothing when absent; "es-419" gives language "es" and country "419".
    std::optional<LocaleId> loadLocale() const;

    /// Sets the state (deprecated codes replaced), sets the default formatting locale ("en_GB", or
    /// unset for nothing) and starts storing the tag (or removing it for nothing). The write is not awaited; a failure is logged.
    void switchLocale(std::optional<LocaleId> locale);

Q_SIGNALS:
    void stateChanged();

private:
    LanguageStore& m_store;
    std::optional<LocaleId> m_state;
};

/// The default formatting locale: the locale that date and number formatting uses when the caller
/// names none. Unset means "en_US". Kept in `QLocale::setDefault`.
QString defaultFormattingLocale();
void setDefaultFormattingLocale(std::optional<QString> name);

} // namespace ql
