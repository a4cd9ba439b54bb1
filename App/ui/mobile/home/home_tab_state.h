#pragma once

#include "domain/entities/message_detail_entity.h"
#include "kernel/providers/provider_container.h"
#include "ui/mobile/home/home_tiles.h"

#include <QJSValue>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ql::home {

/// What the home tab shows, for `HomeTab.qml`: the overlay, the tiles, the automatic check-in badge and
/// the recent unread messages; taps come back here. Made by the page from the app's container; it
/// watches its providers while it exists.
class HomeTabState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasProperties READ hasProperties NOTIFY changed)
    Q_PROPERTY(QString organizationName READ organizationName NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QVariantMap autoCheckInBadge READ autoCheckInBadgeMap NOTIFY changed)
    Q_PROPERTY(QVariantList recentMessages READ recentMessages NOTIFY recentMessagesChanged)
    Q_PROPERTY(bool messagesPlaceholder READ messagesPlaceholder NOTIFY changed)
    Q_PROPERTY(int sliderIndex READ sliderIndex WRITE setSliderIndex NOTIFY changed)

public:
    explicit HomeTabState(QObject* parent = nullptr);
    /// With a container of its own (tests).
    explicit HomeTabState(ProviderContainer& container, QObject* parent = nullptr);

    /// The overlay covers the tab while the first load runs or a refresh runs.
    bool loading() const;
    bool hasProperties() const { return m_properties.has_value(); }
    QString organizationName() const;
    /// One map per tile: kind, labelKey, label, icon, iconWidth, colors, image, imageTile.
    QVariantList tiles() const;
    QList<HomeTile> tileList() const { return m_tiles; }
    QVariantMap autoCheckInBadgeMap() const;
    /// One map per recent unread message, of the first `kMostRecentCards`: id, title, body, priority,
    /// imminentThreat, time, imageId, hasImages. Made when the inbox changes, not at every read; the
    /// block hears of them only when a card differs (its list is not rebuilt at every change).
    QVariantList recentMessages() const { return m_recentCards; }
    /// True while the inbox loads and has held no messages: the block shows its placeholder.
    bool messagesPlaceholder() const { return m_placeholder; }
    int sliderIndex() const { return m_sliderIndex; }
    void setSliderIndex(int index);

    Q_INVOKABLE double tileWidth(double available) const;
    Q_INVOKABLE int wideCardCount(double width) const;
    /// Runs the tile's action; `done` (a function) is called when it has ended, also after a failure,
    /// which then goes on to the uncaught-error handler.
    Q_INVOKABLE void tapTile(int index, const QJSValue& done = {});
    Q_INVOKABLE void openMessage(const QString& messageId);

Q_SIGNALS:
    void changed();
    void recentMessagesChanged();

private:
    QCoro::Task<void> tileAction(HomeTile tile);
    void follow();
    void recompute();
    template<typename P>
    void listen(const P& provider);

    ProviderContainer* m_container = nullptr;
    std::optional<HomeIconProperties> m_properties;
    bool m_loading = true;
    QList<HomeTile> m_tiles;
    /// The buttons whose custom form was left half-filled (kept, not sent).
    QSet<qint64> m_formsNotSent;
    bool m_autoCheckInOn = false;
    bool m_settingsError = false;
    QList<data::MessageDetailEntityPtr> m_lastMessages;
    QList<data::MessageDetailEntityPtr> m_unread;
    QVariantList m_recentCards;
    bool m_placeholder = false;
    int m_sliderIndex = 0;
    std::vector<Subscription> m_subscriptions; // last: unsubscribe first
};

/// The organisation logo's file for `Logo.qml`: a local file address, or empty for the placeholder.
class LogoState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl file READ file NOTIFY changed)

public:
    explicit LogoState(QObject* parent = nullptr);

    QUrl file() const { return m_file; }

Q_SIGNALS:
    void changed();

private:
    void update();

    ProviderContainer* m_container = nullptr;
    QUrl m_file;
    Subscription m_subscription;
};

} // namespace ql::home
