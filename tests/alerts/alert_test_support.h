#pragma once

// What the alert screens' tests share: a URL launcher that records, and the private file modes.

#include "ql_ui_toolkit/url_launcher.h"

#include <QFile>
#include <QList>
#include <QUrl>

namespace ql::test {

/// Keeps every address it is asked to open.
struct RecordingLauncher final : ui::UrlLauncher {
    QList<QUrl> launched;
    bool launch(const QUrl& url) override
    {
        launched.append(url);
        return true;
    }
};

/// 0600 and 0700 as Qt reports them.
inline constexpr auto kPrivateFile = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
inline constexpr auto kPrivateFolder = kPrivateFile | QFile::ExeOwner | QFile::ExeUser;

} // namespace ql::test
