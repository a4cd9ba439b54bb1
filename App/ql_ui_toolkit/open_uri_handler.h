#pragma once

#include <QString>

#include <functional>

namespace ql::ui {

class UrlLauncher;

/// The app's URL opener: shows the address `url`, titled `title`.
class BaseOpenUriHandler {
public:
    virtual ~BaseOpenUriHandler() = default;
    virtual void open(const QString& title, const QString& url) = 0;
};

/// The in-app opener: pushes "/url/<title>/<url as a URI component>" (the web page route). The title is
/// inserted unchanged, so it must not contain "/".
class OpenUriHandler final : public BaseOpenUriHandler {
public:
    using Push = std::function<void(const QString& location)>;

    explicit OpenUriHandler(Push push) : m_push(std::move(push)) {}

    static QString location(const QString& title, const QString& url);
    void open(const QString& title, const QString& url) override;

private:
    Push m_push;
};

/// The desktop opener: hands the address to the desktop's default application, without waiting. Only
/// http and https addresses with a host and mailto and tel addresses are opened; anything else, a
/// host-less text included, is refused and logged. An address that cannot be parsed throws
/// ql::FormatException. When no application takes the address the member is told, with the address
/// to copy (`tellLinkNotOpened`). The title is not used.
class DesktopOpenUriHandler final : public BaseOpenUriHandler {
public:
    /// Uses `launcher`, or the launcher in use at each call when none is given.
    explicit DesktopOpenUriHandler(UrlLauncher* launcher = nullptr) : m_launcher(launcher) {}

    void open(const QString& title, const QString& url) override;

private:
    UrlLauncher* m_launcher;
};

} // namespace ql::ui
