#pragma once

#include <QString>
#include <QStringList>

namespace ql {

/// Masks registered secrets (tokens, passwords, keys) in text bound for a log line. The logger runs every
/// line, error text and preferences copy through the process-wide instance.
class LogRedactor {
public:
    /// The text that replaces a secret; it does not tell the secret's length.
    static QString mask();
    static LogRedactor& instance();

    void add(const QString& secret);
    void remove(const QString& secret);
    void clear();
    QString redact(QString text) const;

private:
    QStringList m_secrets; // longest first, so a secret inside a longer one never leaves a remnant
};

} // namespace ql
