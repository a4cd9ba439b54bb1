#pragma once

#include "kernel/clock.h"
#include "ql_logging/support_file_service.h"

#include <QString>

#include <optional>

namespace ql::session {

class SessionManager;

/// The names a support archive carries: those of the current account's own contact; none without a
/// current account or contact.
std::optional<SupportContact> currentSupportContact(const SessionManager& session);

/// Zips the service's files into `destinationFolder`, named after the session's current member, and
/// returns the archive's path.
QString zipSupportFiles(const SupportFileService& service, const SessionManager& session, QString destinationFolder,
                        const Clock& clock = Clock::system());

} // namespace ql::session
