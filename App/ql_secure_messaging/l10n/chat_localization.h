#pragma once

#include "ql_secure_messaging/l10n/ql_chat_l10n_generated.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace ql {

class Localization;

/// The chat texts of the app's current locale: one `QLChatL10n`, replaced whenever `Localization`
/// settles on a locale (after the app's own texts). Chat pages read `ChatLocalization.l10n.<key>`,
/// and their bindings follow a change of language without a restart; the chat engine reads the
/// same object through `qlChatL10nProvider`.
class ChatLocalization : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ql::QLChatL10n* l10n READ l10n NOTIFY l10nChanged)

public:
    explicit ChatLocalization(Localization& localization, QObject* parent = nullptr);
    ~ChatLocalization() override;

    QLChatL10n* l10n() const { return m_l10n.get(); }
    /// The current texts, shared: a holder keeps them alive after a change of locale.
    std::shared_ptr<const QLChatL10n> current() const { return m_l10n; }

    /// The instance that QML's singleton and `qlChatL10nProvider` hand out (owned by C++).
    static void setInstance(ChatLocalization* instance);
    static ChatLocalization* instance();
    static ChatLocalization* create(QQmlEngine*, QJSEngine*);

Q_SIGNALS:
    void l10nChanged();

private:
    void reload();

    Localization& m_localization;
    std::shared_ptr<QLChatL10n> m_l10n;
};

} // namespace ql
