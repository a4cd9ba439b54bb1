#pragma once

// What a person's avatar shows: the initials, or the deactivated-user text for an inactive person
// without names. `QLUserAvatar` (QML) draws it with the away dot.

#include "ql_secure_messaging/models/ql_chat_user.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace ql {
class QLChatL10n;
}

namespace ql::sm {

/// The initials (first character of each name as a reader sees it, upper case, trimmed); for an
/// inactive user without them the text `deactivatedUserAvatar` ("D/U"). Empty for an active user
/// without names (an empty circle, no away dot).
QString userAvatarText(const ChatUser& user, const QLChatL10n& l10n);

/// The text of one avatar for QML, following the chat texts' language.
class QLUserAvatarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY inputsChanged)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY inputsChanged)
    /// The user's "isActive" (false when the user record has none).
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputsChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit QLUserAvatarState(QObject* parent = nullptr);

    QString firstName() const { return m_firstName; }
    void setFirstName(const QString& name);
    QString lastName() const { return m_lastName; }
    void setLastName(const QString& name);
    bool active() const { return m_active; }
    void setActive(bool active);
    QString text() const { return m_text; }

Q_SIGNALS:
    void inputsChanged();
    void textChanged();

private:
    void update();

    QString m_firstName;
    QString m_lastName;
    bool m_active = false;
    QString m_text;
    QMetaObject::Connection m_language;
};

} // namespace ql::sm
