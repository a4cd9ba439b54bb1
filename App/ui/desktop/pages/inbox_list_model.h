#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace ql::pages {

/// The inbox's cards as a list model: one row per alert with the card's facts as named roles ("id",
/// "title", "body", "timeText", "fullTime", "imageId", "audioId", "audioName", "imminentThreat",
/// "highPriority", "read", "incidentName", "incidentId") and "card", all of them as one map for the
/// card component. A new list of cards changes the rows one by one, matched by id: alerts that left are
/// removed, new ones inserted where they stand, moved ones moved and changed ones updated (only the
/// roles that changed), so a view keeps its other delegates and its position.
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

    explicit InboxListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The card of `row`; the empty map outside the rows.
    Q_INVOKABLE QVariantMap get(int row) const;
    /// The cards in row order.
    const QList<QVariantMap>& cards() const { return m_cards; }

    /// Makes the rows those of `cards` (each with its "id"), row by row. Cards whose ids repeat, or are
    /// empty, cannot be matched: the model is reset instead.
    void setCards(const QList<QVariantMap>& cards);

Q_SIGNALS:
    void countChanged();

private:
    void replaceRow(int row, const QVariantMap& card);

    QList<QVariantMap> m_cards;
};

} // namespace ql::pages
