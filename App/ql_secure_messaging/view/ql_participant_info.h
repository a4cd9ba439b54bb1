#pragma once

// A person's information button and sheet: their away message and their groups.

#include "kernel/providers/provider_container.h"

#include <QFont>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

namespace ql::sm {

/// What the information sheet may show, for its height.
struct QLContactSheetTexts {
    QString name;
    QString groups;      ///< joined by ", "
    QString awayMessage; ///< the contact's stored away message; empty without one
    QString groupInformationLabel;
    QString awayMessageLabel;
};

/// A block's height from its laid-out height: plus `base`, and (height mod 50) × 25 once the laid-out
/// height reaches 50.
qreal contactSheetBlockHeight(qreal laidOut, qreal base);
/// The laid-out height of `text` in `font`, wrapped at `width`, left to right.
qreal laidOutTextHeight(const QString& text, const QFont& font, qreal width);
/// The sheet's maximum height: the larger of the groups block (name, label, groups; + 110) and the
/// away block (name, away message, label; + 70), each with (height mod 50) × 25 more once its laid-out
/// height reaches 50; the texts are laid out at the screen's width less 80; at most 65 % of the screen.
qreal contactSheetMaxHeight(const QLContactSheetTexts& texts, const QFont& font, qreal screenWidth, qreal screenHeight);

/// The information button (`QLAwayGroupInfoButton`) and sheet (`QLContactInfoBottomSheet`) of the
/// contact `contactId`: the cached contact and the away state that follows it.
class QLContactInfoState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString contactId READ contactId WRITE setContactId NOTIFY contactChanged)
    Q_PROPERTY(bool known READ known NOTIFY contactChanged)
    Q_PROPERTY(QString name READ name NOTIFY contactChanged)
    Q_PROPERTY(QString firstName READ firstName NOTIFY contactChanged)
    Q_PROPERTY(QString lastName READ lastName NOTIFY contactChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY contactChanged)
    Q_PROPERTY(bool hasGroups READ hasGroups NOTIFY contactChanged)
    Q_PROPERTY(QString groupsText READ groupsText NOTIFY contactChanged)
    Q_PROPERTY(bool awayLoading READ awayLoading NOTIFY awayChanged)
    Q_PROPERTY(bool awayFailed READ awayFailed NOTIFY awayChanged)
    Q_PROPERTY(bool away READ away NOTIFY awayChanged)
    Q_PROPERTY(QString awayText READ awayText NOTIFY awayChanged)
    Q_PROPERTY(bool showButton READ showButton NOTIFY awayChanged)
    Q_PROPERTY(bool awaySection READ awaySection NOTIFY awayChanged)
    Q_PROPERTY(bool showSheet READ showSheet NOTIFY awayChanged)

public:
    explicit QLContactInfoState(QObject* parent = nullptr);
    QLContactInfoState(ProviderContainer* container, QObject* parent);
    ~QLContactInfoState() override;

    QString contactId() const { return m_contactId; }
    void setContactId(const QString& contactId);
    bool known() const { return m_known; }
    QString name() const { return m_name; }
    QString firstName() const { return m_firstName; }
    QString lastName() const { return m_lastName; }
    bool isActive() const { return m_isActive; }
    bool hasGroups() const { return !m_groups.isEmpty(); }
    QString groupsText() const { return m_groups.join(u", "); }
    bool awayLoading() const { return m_awayLoading; }
    bool awayFailed() const { return m_awayFailed; }
    bool away() const { return m_away; }
    QString awayText() const { return m_awayText.value_or(QString()); }
    /// The button: with the away state known, when the person is away or has groups.
    bool showButton() const { return !m_awayLoading && !m_awayFailed && (m_away || hasGroups()); }
    /// The sheet's away section: away with a message.
    bool awaySection() const { return m_away && m_awayText.has_value(); }
    /// The sheet: a known contact with an away or a groups section.
    bool showSheet() const { return m_known && (awaySection() || hasGroups()); }

    /// The sheet's maximum height on a screen of that size, its texts laid out in `font`.
    Q_INVOKABLE qreal sheetMaxHeight(const QFont& font, qreal screenWidth, qreal screenHeight) const;

signals:
    void contactChanged();
    void awayChanged();

private:
    void showAway();

    ProviderContainer* m_container = nullptr;
    QString m_contactId;
    bool m_known = false;
    QString m_name;
    QString m_firstName;
    QString m_lastName;
    bool m_isActive = false;
    QStringList m_groups;
    QString m_storedAwayMessage;
    bool m_awayLoading = true;
    bool m_awayFailed = false;
    bool m_away = false;
    std::optional<QString> m_awayText;
    Subscription m_awayState;
};

} // namespace ql::sm
