/*
 * Resolves the organisation's logo to the path of a local PNG, checking the id before it becomes
 * part of that path and asking the files repository for a download only when no such file is
 * there.
 */
#include "ui/mobile/home/home_logo.h"

#include "domain/repositories/files_repository.h"
#include "kernel/private_files.h"
#include "kernel/providers/provider_container.h"
#include "ql_logging/log.h"
#include "ui/mobile/home/home_state.h"

#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace ql::home {

namespace {

QCoro::Task<std::optional<QString>> organizationLogoFile(Ref ref)
{
    const auto settings = ref.watch(sessionOrgSettingsProvider);
    if (!settings || !settings->appCustomBrandedFileId || settings->appCustomBrandedFileId->isEmpty())
        co_return std::nullopt;
    const QString id = *settings->appCustomBrandedFileId;
    // The id comes from the server and becomes a file name.
    if (!isPlainFileName(id)) {
        Log::w(u"Logo"_s, u"The organisation's logo id is not a plain file name; the placeholder stays"_s);
        co_return std::nullopt;
    }
    const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/' + id + u".png"_s;
    // Existence alone decides: a file already at the path is given without asking the repository
    // again.
    if (!QFileInfo::exists(path)) {
        const auto files = ref.read(data::fileRepositoryProvider);
        co_await files->downloadImageToFile(id);
    }
    // The ref may have been dropped during the download, hence the check. A download that throws
    // never gets here, so a failure does not pin the provider.
    if (ref.mounted())
        ref.keepAlive();
    co_return path;
}

} // namespace

const FutureProvider<std::optional<QString>> organizationLogoFileProvider("organizationLogoFileProvider", organizationLogoFile,
                                                                          Lifetime::AutoDispose);

} // namespace ql::home
