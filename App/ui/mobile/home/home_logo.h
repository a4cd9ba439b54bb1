#pragma once

#include "kernel/providers/provider.h"

#include <QString>

#include <optional>

namespace ql::home {

/// The organisation's logo as a local file: "<appCustomBrandedFileId>.png" in the application-support
/// folder, downloaded first when it is missing. None without settings or id, and for an id that is not
/// a plain file name (logged as a warning under "Logo"); a failed download is held as the failure.
/// Rebuilt when the session's organisation settings change; disposed when nothing watches it until it
/// has given a file.
extern const FutureProvider<std::optional<QString>> organizationLogoFileProvider;

} // namespace ql::home
