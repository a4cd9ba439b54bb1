#pragma once

#include "kernel/providers/provider_container.h"
#include "ql_ui_toolkit/breakpoints.h"
#include "ui/desktop/pages/alert_card_data.h"
#include "ui/desktop/pages/inbox_list_model.h"

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ql::pages {

/// The inbox's cards as read from the alerts, by alert id, shared by the inbox pages of a run: a page built
/// anew (the communications tab shown again) reads only the cards of new or changed alerts. Emptied when the
/// inbox is (sign-out).
struct InboxCardCache {
    /// A card and the last reading of the inbox that showed it.
    struct BuiltCard {
        InboxCardPtr card;
        quint64 read = 0;
    };
    QHash<QString, BuiltCard> cards;
    quint64 reads = 0;
};

extern const Provider<std::shared_ptr<InboxCardCache>> inboxCardCacheProvider;

/// The inbox page's view of the inbox, the selection and the rich-text preference: cards to show (a list
/// model changed row by row as the inbox changes),
/// when the loading overlay and the empty text show, what the right pane shows, the title bar's back
/// button and rich-text menu, and the page's actions.
class InboxPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ql::pages::InboxListModel* messages READ messages CONSTANT)
    Q_PROPERTY(bool showLoadingOverlay READ showLoadingOverlay NOTIFY inboxChanged)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY inboxChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectionChanged)
    Q_PROPERTY(bool showIncident READ showIncident NOTIFY selectionChanged)
    Q_PROPERTY(QString incidentId READ incidentId NOTIFY selectionChanged)
    Q_PROPERTY(bool highPriority READ highPriority NOTIFY selectionChanged)
    Q_PROPERTY(bool richTextMenuVisible READ richTextMenuVisible NOTIFY richTextChanged)
    Q_PROPERTY(bool preferRichText READ preferRichText NOTIFY richTextChanged)

public:
    explicit InboxPageState(QObject* parent = nullptr);
    ~InboxPageState() override;

    InboxListModel* messages() const { return m_messages; }
    /// How many cards have been read from alerts so far: a card is read when its alert comes or changes, not
    /// when the inbox's other alerts or its loading state change. Its texts are made when its row is shown
    /// (`InboxListModel::textsMade`).
    int cardsBuilt() const { return m_cardsBuilt; }
    /// How many lists of cards the model has been given: only when a card or the order of the alerts changed.
    int cardListsApplied() const { return m_cardListsApplied; }
    bool showLoadingOverlay() const { return m_showLoadingOverlay; }
    bool showEmpty() const { return m_showEmpty; }
    bool hasSelection() const { return m_selection.has_value(); }
    QString selectedId() const { return m_selection ? m_selection->id : QString(); }
    /// The right pane shows the incident page.
    bool showIncident() const { return m_selection && m_selection->showIncident && !m_selection->incidentId.isEmpty(); }
    QString incidentId() const { return m_selection ? m_selection->incidentId : QString(); }
    bool highPriority() const { return m_selection && m_selection->highPriority; }
    bool richTextMenuVisible() const { return m_richTextMenuVisible; }
    bool preferRichText() const { return m_preferRichText; }

    /// The page is wide from `ui::Breakpoints::kInboxTwoPane` (650).
    Q_INVOKABLE static bool isWide(qreal pageWidth) { return pageWidth >= ui::Breakpoints::kInboxTwoPane; }
    /// The list's width: a third of a wide page within 300 to 400; a narrow page's whole width.
    Q_INVOKABLE static qreal listWidth(qreal pageWidth);

    /// Pull-to-refresh and the refresh button; the result's `then` runs when the load ended.
    Q_INVOKABLE QObject* refresh();
    /// The end of the list: older alerts.
    Q_INVOKABLE QObject* loadMore();
    /// A tap on a card.
    Q_INVOKABLE void select(const QString& messageId);
    /// The title bar's back: from an incident to its alert, otherwise no selection.
    Q_INVOKABLE void back();
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void setPreferRichText(bool value);

Q_SIGNALS:
    void inboxChanged();
    void selectionChanged();
    void richTextChanged();
    /// The list is to scroll back to its top.
    void scrollToTopRequested();

private:
    struct Selection {
        QString id;
        QString incidentId;
        bool showIncident = false;
        bool highPriority = false;
    };

    void readInbox();
    void readSelection();
    void readRichText();

    ProviderContainer* m_container = nullptr;
    InboxListModel* m_messages = nullptr;
    std::shared_ptr<InboxCardCache> m_cardCache;
    int m_cardsBuilt = 0;
    int m_cardListsApplied = 0;
    bool m_showLoadingOverlay = false;
    bool m_showEmpty = false;
    std::optional<Selection> m_selection;
    bool m_richTextMenuVisible = false;
    bool m_preferRichText = true;
    Subscription m_inbox;
    Subscription m_selected;
    Subscription m_scroll;
    Subscription m_session;
    QString m_detailsId;
    Subscription m_details;
};

} // namespace ql::pages
