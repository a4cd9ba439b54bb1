#pragma once

#include "ql_localization/date_data.h"
#include "ql_localization/locale_id.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTime>

#include <map>
#include <memory>
#include <optional>

namespace ql {

/// Script category of the text styles a component-text table asks for.
enum class ScriptCategory { EnglishLike, Dense, Tall };

/// The UI toolkit's standard component texts (dialogs, pickers, menus, tabs, drawers, counters) for
/// a locale the toolkit has no texts of its own for: Haitian Creole, and an English table beside it.
class StandardComponentTexts {
public:
    virtual ~StandardComponentTexts() = default;

    QString localeName() const { return m_localeName; }
    /// The text of a standard key (`okButtonLabel`, `dateHelpText`, …); empty for an unknown key.
    QString text(const QString& key) const { return m_texts.value(key); }
    ScriptCategory scriptCategory() const { return ScriptCategory::EnglishLike; }

    QString okButtonLabel() const { return text(QStringLiteral("okButtonLabel")); }
    QString cancelButtonLabel() const { return text(QStringLiteral("cancelButtonLabel")); }
    QString closeButtonTooltip() const { return text(QStringLiteral("closeButtonTooltip")); }
    QString dateHelpText() const { return text(QStringLiteral("dateHelpText")); }
    QString dateInputLabel() const { return text(QStringLiteral("dateInputLabel")); }
    QString anteMeridiemAbbreviation() const { return text(QStringLiteral("anteMeridiemAbbreviation")); }
    QString postMeridiemAbbreviation() const { return text(QStringLiteral("postMeridiemAbbreviation")); }

    QString scrimOnTapHint(const QString& modalRouteContentName) const;
    QString tabLabel(int tabIndex, int tabCount) const;
    QString remainingTextFieldCharacterCount(int remaining) const;
    /// "HH:mm" with the 24-hour setting, else "h:mm a".
    QString timeOfDayFormat(bool alwaysUse24HourFormat) const;
    QString formatHour(QTime time, bool alwaysUse24HourFormat) const;
    QString formatMinute(QTime time) const;
    /// The day period is "AM" / "PM" from this table, not the date symbols' day periods.
    QString formatTimeOfDay(QTime time, bool alwaysUse24HourFormat) const;
    /// The compact date format read strictly; nothing for an absent or non-matching text.
    std::optional<QDate> parseCompactDate(const std::optional<QString>& text) const;
    QString formatYear(QDate date) const;
    QString formatCompactDate(QDate date) const;
    QString formatMediumDate(QDate date) const;
    QString formatFullDate(QDate date) const;
    QString formatMonthYear(QDate date) const;
    QString formatDecimal(qint64 number) const;
    /// 0 is Sunday.
    int firstDayOfWeekIndex() const;
    /// From Sunday.
    QStringList narrowWeekdays() const;

protected:
    StandardComponentTexts(QString localeName, QHash<QString, QString> texts);

private:
    QString formatWith(const QString& skeleton, QDate date) const;

    QString m_localeName;
    QHash<QString, QString> m_texts;
    const DateLocaleData* m_dates;
};

class StandardComponentTextsHt final : public StandardComponentTexts {
public:
    StandardComponentTextsHt();
};

class StandardComponentTextsEn final : public StandardComponentTexts {
public:
    StandardComponentTextsEn();
};

/// The platform-style component texts (text-selection toolbar and the like).
class PlatformComponentTexts {
public:
    virtual ~PlatformComponentTexts() = default;
    QString text(const QString& key) const { return m_texts.value(key); }
    QString searchWebButtonLabel() const { return text(QStringLiteral("searchWebButtonLabel")); }
    QString selectAllButtonLabel() const { return text(QStringLiteral("selectAllButtonLabel")); }
    QString shareButtonLabel() const { return text(QStringLiteral("shareButtonLabel")); }

protected:
    explicit PlatformComponentTexts(QHash<QString, QString> texts) : m_texts(std::move(texts)) {}

private:
    QHash<QString, QString> m_texts;
};

class PlatformComponentTextsHt final : public PlatformComponentTexts {
public:
    PlatformComponentTextsHt();
};

class PlatformComponentTextsEn final : public PlatformComponentTexts {
public:
    PlatformComponentTextsEn();
};

/// The basic component texts: only the text direction.
class BasicComponentTexts {
public:
    virtual ~BasicComponentTexts() = default;
    Qt::LayoutDirection textDirection() const { return Qt::LeftToRight; }
};

class BasicComponentTextsHt final : public BasicComponentTexts {};
class BasicComponentTextsEn final : public BasicComponentTexts {};

/// Tables by normalised language code: "en" and "ht"; nullptr for any other.
std::unique_ptr<StandardComponentTexts> getStandardTranslation(const LocaleId& locale);
std::unique_ptr<PlatformComponentTexts> getPlatformTranslation(const LocaleId& locale);
std::unique_ptr<BasicComponentTexts> getBasicTranslation(const LocaleId& locale);

/// One of the three delegates that serve these tables: supports "en" and "ht" whatever the country,
/// builds each locale's table once per run and keeps it.
template<typename Texts>
class ComponentTextsDelegate {
public:
    using Factory = std::unique_ptr<Texts> (*)(const LocaleId&);

    ComponentTextsDelegate(QString tableName, Factory factory) : m_tableName(std::move(tableName)), m_factory(factory) {}

    static bool isSupported(const LocaleId& locale) { return locale.language == u"en" || locale.language == u"ht"; }

    /// The table of a supported locale (cached); nullptr for another locale.
    const Texts* load(const LocaleId& locale)
    {
        if (!isSupported(locale))
            return nullptr;
        loadDateIntlDataIfNotLoaded();
        const QString key = locale.formattingName();
        auto it = m_loaded.find(key);
        if (it == m_loaded.end())
            it = m_loaded.emplace(key, m_factory(locale)).first;
        return it->second.get();
    }

    static bool shouldReload() { return false; }
    QString toString() const { return m_tableName + QStringLiteral(".delegate(2 locales)"); }

private:
    QString m_tableName;
    Factory m_factory;
    std::map<QString, std::unique_ptr<Texts>> m_loaded;
};

/// The three process-wide delegates.
ComponentTextsDelegate<StandardComponentTexts>& standardComponentTextsDelegate();
ComponentTextsDelegate<PlatformComponentTexts>& platformComponentTextsDelegate();
ComponentTextsDelegate<BasicComponentTexts>& basicComponentTextsDelegate();

} // namespace ql
