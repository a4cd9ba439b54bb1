#pragma once

#include "kernel/json/number.h"
#include "kernel/providers/provider.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>

namespace ql::alerts {

/// How an alert is to be opened.
struct OpenOptions {
    /// Opened as a high-priority alert: its page plays the priority tone.
    bool highPriority = false;
    /// An imminent threat: the desktop opens it in the full-screen emergency window.
    bool imminentThreat = false;
    std::optional<json::Number> incidentId;
};

/// The app's alert opener, part of the wiring: features open alerts through the `openAlert` hook
/// (core/services/service_hooks.h), which the wiring fills with this opener. This base opens one alert
/// by id in the inbox: "/home" (the home page already shown stays as it is), the communications tab, the
/// alert selected, the inbox refreshed (waited for). The imminent-threat flag is not used here.
class OpenMessageHandler {
public:
    explicit OpenMessageHandler(Ref ref) : m_ref(std::move(ref)) {}
    virtual ~OpenMessageHandler() = default;

    virtual QCoro::Task<void> open(QString messageId, OpenOptions options = {});

protected:
    /// The pages above "/home" now, bottom first (none when home is not at the bottom): taken before an
    /// opening goes home, for the way back.
    QList<std::pair<QString, QVariant>> pagesAboveHome() const;
    /// The inbox's part of an opening, on the home page already shown: the way back remembered (the tab,
    /// the selection and the pages above home the member had), the communications tab, the alert selected.
    void selectInInbox(const QString& messageId, const OpenOptions& options, QList<std::pair<QString, QVariant>> pagesAbove = {});

    Ref m_ref;
};

/// The alert opener of the run: the inbox road, replaced by the desktop's at start-up.
extern const Provider<std::shared_ptr<OpenMessageHandler>> openMessageProvider;

} // namespace ql::alerts
