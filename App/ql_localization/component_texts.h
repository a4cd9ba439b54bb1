#pragma once

#include "ql_localization/date_data.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

namespace ql {

/// The UI toolkit's standard component texts (dialogs, pickers, menus, tabs, drawers, counters) and date
/// symbols for Haitian Creole, for which the toolkit has none of its own. The pickers read them through
/// `PickerLocale`.
class StandardComponentTexts {
public:
    StandardComponentTexts(QString localeName, QHash<QString, QString> texts);

    QString localeName() const { return m_localeName; }
    /// The text of a standard key (`okButtonLabel`, `dateHelpText`, …); empty for an unknown key.
    QString text(const QString& key) const { return m_texts.value(key); }

    QString anteMeridiemAbbreviation() const { return text(QStringLiteral("anteMeridiemAbbreviation")); }
    QString postMeridiemAbbreviation() const { return text(QStringLiteral("postMeridiemAbbreviation")); }

    QString formatMonthYear(QDate date) const;
    /// 0 is Sunday.
    int firstDayOfWeekIndex() const;
    /// From Sunday.
    QStringList narrowWeekdays() const;

private:
    QString m_localeName;
    QHash<QString, QString> m_texts;
    const DateLocaleData* m_dates;
};

/// The Haitian Creole table, built once per run.
const StandardComponentTexts& haitianCreoleComponentTexts();

} // namespace ql
