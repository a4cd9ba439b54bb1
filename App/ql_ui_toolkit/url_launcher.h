#pragma once

#include <QUrl>

namespace ql::ui {

/// True for an address that may leave the app: http or https with a host, or a mailto or tel address.
/// Everything else (file, smb, javascript, data, host-less text, …) stays inside.
bool isAllowedExternalUrl(const QUrl& url);

/// Opens an address with the desktop's default application (the browser, the mail program).
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    /// False when the desktop has no application for the address.
    virtual bool launch(const QUrl& url) = 0;

    /// The launcher in use: the desktop's unless a test installed another.
    static UrlLauncher& instance();
    /// Installs `launcher` (not owned; nullptr restores the desktop's).
    static void setInstance(UrlLauncher* launcher);
};

/// The desktop's launcher (QDesktopServices).
class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool launch(const QUrl& url) override;
};

} // namespace ql::ui
