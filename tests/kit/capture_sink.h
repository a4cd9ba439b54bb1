#pragma once

// Header only: the tests that include it link ql_logging themselves.

#include "ql_logging/log_level.h"
#include "ql_logging/ql_logger.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace ql::test {

/// A logger sink that keeps every line (a warning's or error's text after its message) with its level,
/// for the test to read.
class CaptureSink final : public QLLoggerTemplate {
public:
    void trace(const QString& message) override { add(LogLevel::Trace, message); }
    void debug(const QString& message) override { add(LogLevel::Debug, message); }
    void info(const QString& message) override { add(LogLevel::Info, message); }
    void warning(const QString& message, const std::optional<QString>& error) override { add(LogLevel::Warning, message, error); }
    void error(const QString& message, const std::optional<QString>& error) override { add(LogLevel::Error, message, error); }
    void fatal(const QString& message) override { add(LogLevel::Fatal, message); }
    /// Kept as a warning, and also among the refused lines.
    void refused(const QString& message) override
    {
        m_refused.append(message);
        warning(message, std::nullopt);
    }

    /// The lines written as refused (something another party sent), in order.
    const QStringList& refusedLines() const { return m_refused; }

    /// Every line, in order.
    const QStringList& lines() const { return m_lines; }

    /// The lines of one level, in order.
    QStringList linesAt(LogLevel level) const
    {
        QStringList found;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (m_levels.at(i) == level)
                found.append(m_lines.at(i));
        }
        return found;
    }

    /// Every line, joined by newlines.
    QString all() const { return m_lines.join(u'\n'); }

    bool contains(const QString& text) const { return count(text) > 0; }

    /// How many lines contain `text`.
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& line : m_lines)
            n += line.contains(text) ? 1 : 0;
        return n;
    }

    void clear()
    {
        m_refused.clear();
        m_lines.clear();
        m_levels.clear();
    }

private:
    void add(LogLevel level, const QString& message, const std::optional<QString>& error = std::nullopt)
    {
        m_lines.append(error ? message + QLatin1Char(' ') + *error : message);
        m_levels.append(level);
    }

    QStringList m_lines;
    QList<LogLevel> m_levels;
    QStringList m_refused;
};

} // namespace ql::test
