#include "ui/desktop/pages/inbox_list_model.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace ql::pages {

namespace {

struct InboxRoleName {
    int role;
    const char* name;
};

constexpr InboxRoleName kInboxCardRoles[] = {
    {InboxListModel::IdRole, "id"},
    {InboxListModel::TitleRole, "title"},
    {InboxListModel::BodyRole, "body"},
    {InboxListModel::TimeTextRole, "timeText"},
    {InboxListModel::FullTimeRole, "fullTime"},
    {InboxListModel::ImageIdRole, "imageId"},
    {InboxListModel::AudioIdRole, "audioId"},
    {InboxListModel::AudioNameRole, "audioName"},
    {InboxListModel::ImminentThreatRole, "imminentThreat"},
    {InboxListModel::HighPriorityRole, "highPriority"},
    {InboxListModel::ReadRole, "read"},
    {InboxListModel::IncidentNameRole, "incidentName"},
    {InboxListModel::IncidentIdRole, "incidentId"},
};

QString inboxCardId(const QVariantMap& card)
{
    return card.value(u"id"_s).toString();
}

/// Whether every card has an id of its own.
bool inboxCardsMatchable(const QList<QVariantMap>& cards)
{
    QSet<QString> ids;
    for (const QVariantMap& card : cards) {
        const QString id = inboxCardId(card);
        if (id.isEmpty() || ids.contains(id))
            return false;
        ids.insert(id);
    }
    return true;
}

/// Whether both lists have the same ids in the same order.
bool inboxCardsInSameOrder(const QList<QVariantMap>& cards, const QList<QVariantMap>& held)
{
    if (cards.size() != held.size())
        return false;
    for (qsizetype row = 0; row < cards.size(); ++row) {
        if (inboxCardId(cards.at(row)) != inboxCardId(held.at(row)))
            return false;
    }
    return true;
}

} // namespace

InboxListModel::InboxListModel(QObject* parent) : QAbstractListModel(parent) {}

int InboxListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant InboxListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_cards.size())
        return {};
    const QVariantMap& card = m_cards.at(index.row());
    if (role == CardRole)
        return card;
    for (const InboxRoleName& named : kInboxCardRoles) {
        if (named.role == role)
            return card.value(QString::fromLatin1(named.name));
    }
    return {};
}

QHash<int, QByteArray> InboxListModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (const InboxRoleName& named : kInboxCardRoles)
        names.insert(named.role, named.name);
    names.insert(CardRole, "card");
    return names;
}

QVariantMap InboxListModel::get(int row) const
{
    return row >= 0 && row < m_cards.size() ? m_cards.at(row) : QVariantMap();
}

void InboxListModel::replaceRow(int row, const QVariantMap& card)
{
    const QVariantMap& before = m_cards.at(row);
    if (before == card)
        return;
    QList<int> roles;
    for (const InboxRoleName& named : kInboxCardRoles) {
        const QString key = QString::fromLatin1(named.name);
        if (before.value(key) != card.value(key))
            roles.append(named.role);
    }
    roles.append(CardRole);
    m_cards[row] = card;
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, roles);
}

void InboxListModel::setCards(const QList<QVariantMap>& cards)
{
    // The same alerts in the same order: only changed cards touch their rows.
    if (inboxCardsInSameOrder(cards, m_cards)) {
        for (int row = 0; row < cards.size(); ++row)
            replaceRow(row, cards.at(row));
        return;
    }
    const qsizetype countBefore = m_cards.size();
    if (!inboxCardsMatchable(cards) || !inboxCardsMatchable(m_cards)) {
        beginResetModel();
        m_cards = cards;
        endResetModel();
        if (m_cards.size() != countBefore)
            emit countChanged();
        return;
    }

    // Rows whose alert left, from the end, one run of neighbours at a time.
    QSet<QString> wanted;
    for (const QVariantMap& card : cards)
        wanted.insert(inboxCardId(card));
    for (int last = int(m_cards.size()) - 1; last >= 0;) {
        if (wanted.contains(inboxCardId(m_cards.at(last)))) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !wanted.contains(inboxCardId(m_cards.at(first - 1))))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        m_cards.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }

    // Then row by row: the same alert (updated), an alert held further down (moved up), or new ones
    // (inserted together while they follow one another).
    QSet<QString> held;
    for (const QVariantMap& card : std::as_const(m_cards))
        held.insert(inboxCardId(card));
    for (int row = 0; row < cards.size();) {
        const QString id = inboxCardId(cards.at(row));
        if (row < m_cards.size() && inboxCardId(m_cards.at(row)) == id) {
            replaceRow(row, cards.at(row));
            ++row;
            continue;
        }
        if (held.contains(id)) {
            int from = row + 1;
            while (inboxCardId(m_cards.at(from)) != id)
                ++from;
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), row);
            m_cards.move(from, row);
            endMoveRows();
            replaceRow(row, cards.at(row));
            ++row;
            continue;
        }
        int end = row + 1;
        while (end < cards.size() && !held.contains(inboxCardId(cards.at(end))))
            ++end;
        beginInsertRows(QModelIndex(), row, end - 1);
        for (int added = row; added < end; ++added)
            m_cards.insert(added, cards.at(added));
        endInsertRows();
        row = end;
    }
    if (m_cards.size() != countBefore)
        emit countChanged();
}

} // namespace ql::pages
