/*
 * Hands the current member's first and last name to the support file service, which zips the files
 * and returns the path. Without an account or its contact the service is still called, with no
 * names.
 */
#include "core/http_client/session_support_files.h"

#include "core/http_client/session_manager.h"

namespace ql::session {

std::optional<SupportContact> currentSupportContact(const SessionManager& session)
{
    const auto& account = session.currentAccount();
    if (!account || !account->me)
        return std::nullopt;
    return SupportContact {account->me->firstName, account->me->lastName};
}

QString zipSupportFiles(const SupportFileService& service, const SessionManager& session, QString destinationFolder,
                        const Clock& clock)
{
    return service.zipFiles(currentSupportContact(session), std::move(destinationFolder), clock);
}

} // namespace ql::session
