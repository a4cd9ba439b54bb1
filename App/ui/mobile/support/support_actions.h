#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace ql {
class ProviderContainer;
}

namespace ql::session {
class SessionManager;
}

namespace ql::rest {
struct QLAccount;
}

namespace ql::support {

/// The tag of the support tools' own log lines.
inline const QString kDiagnosticsTag = QStringLiteral("Diagnostics");

/// Sets the day file's level filter, then stores the member's verbose-logging flag.
QCoro::Task<void> enableVerboseLogging(ProviderContainer* container, bool enabled);

/// Stores the advanced support settings with `enabled` inverted and fast polling kept.
QCoro::Task<void> toggleAdvancedSettings(ProviderContainer* container);

/// The member's documents folder, created when missing (asked twice: the first answer may be empty).
/// Throws ql::Exception when there is none or it cannot be created.
QString documentsFolder();

/// What the log bundle records of the session: "No active account." or the five "account.…:" lines.
/// `storedAccount` is the account store's current account as it is now: its device id (stored once the
/// device is registered, after the session took its copy of the account) is the one written.
QStringList accountLines(const session::SessionManager& session, const rest::QLAccount* storedAccount = nullptr);

/// Writes the account lines at info level (verbose logging on for them alone when it is off), then the
/// archive of the day files into the documents folder. Returns that folder.
QCoro::Task<QString> writeLogBundle(ProviderContainer* container);

} // namespace ql::support
