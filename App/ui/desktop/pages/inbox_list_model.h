#pragma once

#include "ui/desktop/pages/alert_card_data.h"

#include <QAbstractListModel>
#include <QList>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace ql::pages {

/// One alert's card as the inbox holds it: the facts it shows, read once from the alert. Its texts (times,
/// the cut body, the map for the card component) are made when a row shows it.
using InboxCardPtr = std::shared_ptr<const AlertCardFacts>;

/// The inbox's cards as a list model: one row per alert with the card's facts as named roles ("id",
/// "title", "body", "timeText", "fullTime", "imageId", "audioId", "audioName", "imminentThreat",
/// "highPriority", "read", "incidentName", "incidentId") and "card", all of them as one map for the
/// card component. A row's texts are made the first time one of its text roles is read and kept until
/// its alert changes; the relative time follows the clock (`followClock`).
///
/// A new list of cards changes the rows one by one, matched by id: alerts that left are removed, new
/// ones inserted where they stand, moved ones moved and changed ones updated (only the roles that
/// changed), so a view keeps its other delegates and its position. Many new alerts at once (a first
/// load) come in slices of `kRowsPerSlice`, one slice per event-loop turn, front first; every step holds
/// the alerts in the order of the list given, and the last holds that list.
class InboxListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        BodyRole,
        TimeTextRole,
        FullTimeRole,
        ImageIdRole,
        AudioIdRole,
        AudioNameRole,
        ImminentThreatRole,
        HighPriorityRole,
        ReadRole,
        IncidentNameRole,
        IncidentIdRole,
        CardRole,
    };

    /// The most new rows inserted in one event-loop turn.
    static constexpr int kRowsPerSlice = 400;

    explicit InboxListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The card of `row` (its texts made if they were not); the empty map outside the rows.
    Q_INVOKABLE QVariantMap get(int row) const;
    /// The cards of the rows, in row order.
    QList<InboxCardPtr> cards() const;
    /// The cards last given, which the rows hold once every slice is in.
    const QList<InboxCardPtr>& wanted() const { return m_wanted; }
    /// Whether slices of the cards last given are still to come.
    bool slicing() const { return m_nextSlice.isActive(); }
    /// How many rows' texts have been made: one per row shown, again when its alert changed.
    int textsMade() const { return m_textsMade; }

    /// Makes the rows those of `cards` (each with its id), row by row, new ones in slices. Cards whose ids
    /// repeat, or are empty, cannot be matched: the model is reset to them instead, at once.
    void setCards(const QList<InboxCardPtr>& cards);
    /// Moves the relative times of the rows whose texts were made to `nowMs`.
    void followClock(qint64 nowMs);

Q_SIGNALS:
    void countChanged();

private:
    struct Row {
        InboxCardPtr card;
        mutable QVariantMap texts; ///< made on first use (empty until then)
    };

    /// Where `cards` and the rows differ: rows [front, rowsEnd) against cards [front, cardsEnd); the rest
    /// holds the same alerts at both ends.
    struct Window {
        int front = 0;
        int cardsEnd = 0;
        int rowsEnd = 0;
    };

    const QVariantMap& textsOf(const Row& row) const;
    Window windowOf(const QList<InboxCardPtr>& cards) const;
    void applyStep();
    void apply(const QList<InboxCardPtr>& cards);
    void replaceRow(int row, const InboxCardPtr& card);

    QList<Row> m_rows;
    QList<InboxCardPtr> m_wanted;
    QTimer m_nextSlice;
    mutable int m_textsMade = 0;
};

} // namespace ql::pages
