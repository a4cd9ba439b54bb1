#pragma once

#include "core/app_flavor.h"
#include "kernel/providers/provider.h"
#include "platform/app_links/app_link.h"

#include <QObject>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql::platform {

/// The URL schemes of the flavour's links: prod "qlmobile", "qlcorvane"; dev "qlmobiledev",
/// "qlcorvanedev".
QStringList appLinkSchemes(AppFlavor flavor);

/// Where this platform's links come in: the host posts the links that later starts of the program
/// forward. Links posted while no link source listens are kept for the first one.
class AppLinkInbox : public QObject {
    Q_OBJECT
public:
    static AppLinkInbox& instance();

    void post(const QString& text);
    /// The links posted before anyone listened, in order; the inbox forgets them.
    QStringList takePending();

signals:
    void posted(const QString& text);

private:
    friend class AppLinks;
    QStringList m_pending;
    int m_listeners = 0;
};

/// The app-wide source of incoming links: the link the program was started with and a stream of later
/// links; every listener gets every link. Only absolute links of the flavour's schemes are taken;
/// others are reported as errors. Secret query values are registered with the log redactor on arrival.
class AppLinks : public QObject {
    Q_OBJECT
public:
    /// `startText` is the program's first argument (empty when none); `inbox` may be null.
    AppLinks(QStringList schemes, const QString& startText, AppLinkInbox* inbox, QObject* parent = nullptr);
    ~AppLinks() override;

    /// The link the program was started with, when its first argument was one.
    QCoro::Task<std::optional<AppLink>> getInitialLink() const;
    const std::optional<AppLink>& initialLink() const { return m_initial; }

    /// Takes a link that arrived while running.
    void deliver(const QString& text);

    /// The link of `text` when it is an absolute link of one of the schemes; else the reason why not.
    std::optional<AppLink> accept(const QString& text, QString* reason = nullptr) const;

signals:
    void linkReceived(const ql::platform::AppLink& link);
    void linkError(const QString& error);

private:
    QStringList m_schemes;
    std::optional<AppLink> m_initial;
    AppLinkInbox* m_inbox = nullptr;
};

/// The program's link source for the build's flavour, its start link taken from the first program
/// argument, its later links from `AppLinkInbox`.
extern const Provider<std::shared_ptr<AppLinks>> appLinksProvider;

} // namespace ql::platform
