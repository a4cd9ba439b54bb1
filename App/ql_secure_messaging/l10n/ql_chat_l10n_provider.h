#pragma once

#include "kernel/providers/provider.h"
#include "ql_secure_messaging/l10n/chat_localization.h"

#include <QObject>

#include <memory>

namespace ql {

/// The chat texts of the current locale as a provider state: `ChatLocalization`'s object, replaced
/// when it changes.
class QLChatL10nNotifier : public Notifier<std::shared_ptr<const QLChatL10n>> {
public:
    explicit QLChatL10nNotifier(ChatLocalization& localization);

private:
    QObject m_context; // ends the connection together with the notifier
};

/// The chat texts for the chat engine (system messages, the default chat name, the push text).
/// Fails with `StateError` when the app shell has not installed `ChatLocalization`.
extern const NotifierProvider<QLChatL10nNotifier> qlChatL10nProvider;

} // namespace ql
