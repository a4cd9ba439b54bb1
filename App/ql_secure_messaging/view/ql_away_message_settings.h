#pragma once

// The member's away settings page: the switch and the message as the member edits them, saved to the
// chat cache (and sent to the organisation) when the page is left with something changed.

#include "kernel/providers/provider_container.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace ql::sm {

/// The longest away message, in characters as a reader sees them.
inline constexpr int kAwayMessageMaxLength = 2000;

/// The number of characters of `text` as a reader sees them (a letter with its accents, a letter
/// outside the BMP and an emoji sequence count once).
int awayMessageLength(const QString& text);
/// The text the message field keeps after an edit from `previous` to `next`: `next` when it is short
/// enough; `previous` when that was already at the limit (the edit is refused); else `next` cut to
/// the limit.
QString limitAwayMessage(const QString& previous, const QString& next, int maxLength = kAwayMessageMaxLength);

/// Leaving the page with `enabled` and `message`: when either differs from the chat cache, the away
/// record goes to the organisation without waiting (`sendAwayPayload`; its failure is only logged),
/// then the message and the switch are stored. Nothing at all when both are unchanged.
QCoro::Task<void> saveAwayMessageSettings(Ref ref, bool enabled, std::optional<QString> message);

/// "awayMessage" under the chat list: QML's `QLAwayMessageSettingsView` holds one.
class QLAwayMessageSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool awayEnabled READ awayEnabled WRITE setAwayEnabled NOTIFY awayEnabledChanged)
    /// The message as the field starts with it and as last edited (empty text for none).
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(int messageLength READ messageLength NOTIFY messageChanged)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)

public:
    /// On the screens' provider container (`qmlProviderContainer`).
    explicit QLAwayMessageSettingsState(QObject* parent = nullptr);
    QLAwayMessageSettingsState(ProviderContainer* container, QObject* parent);

    bool awayEnabled() const { return m_enabled; }
    void setAwayEnabled(bool enabled);
    QString message() const { return m_message.value_or(QString()); }
    int messageLength() const { return awayMessageLength(message()); }
    int maxLength() const { return kAwayMessageMaxLength; }

    /// The field's text after an edit (an empty text keeps "no message" while there was none).
    Q_INVOKABLE void setMessage(const QString& text);
    /// What the field may hold after an edit (see `limitAwayMessage`).
    Q_INVOKABLE QString limitMessage(const QString& previous, const QString& next) const;
    /// Once shown: the page takes over its back navigation (the router asks it before popping it). The
    /// hook outlives a page that goes without being popped, and then only lets the pop happen.
    Q_INVOKABLE void opened();
    /// The member asks to go back: the settings are saved when changed, then the page is popped.
    Q_INVOKABLE void back();

    /// What leaving runs before the page goes (also when the router pops it by other means).
    QCoro::Task<bool> leave();

Q_SIGNALS:
    void awayEnabledChanged();
    void messageChanged();

private:
    Ref ref() const;

    ProviderContainer* m_container;
    bool m_enabled = false;
    std::optional<QString> m_message;
    std::optional<std::uint64_t> m_entryId;
};

} // namespace ql::sm
