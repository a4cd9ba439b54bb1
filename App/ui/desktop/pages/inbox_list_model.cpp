/*
 * Holds the inbox's cards as list rows and turns each new list into removals, moves, insertions
 * and role changes, so views seldom have to start over. setCards() stores the wanted list and
 * applyStep() passes it to apply(), whole or, when many cards are new, in slices driven by a
 * timer. windowOf() finds the rows standing at both ends, which can spare matching the rest by id.
 * Display texts are made when first asked for, kept with their row, and dropped or rewritten when
 * the card or the clock outdates them.
 */
#include "ui/desktop/pages/inbox_list_model.h"

#include "core/utils/date_util.h"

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

const QString& inboxCardId(const InboxCardPtr& card)
{
    // The result is a reference, so the empty id for a null card needs storage that outlives the
    // call.
    static const QString none;
    return card ? card->id : none;
}

/// Whether every card has an id of its own.
template<typename List, typename Id>
bool inboxCardsMatchable(const List& cards, Id id)
{
    QSet<QString> ids;
    ids.reserve(cards.size());
    for (const auto& card : cards) {
        const QString& cardId = id(card);
        // Ids a, b, a fail at the third card: a row could not tell which of the two it belongs to.
        if (cardId.isEmpty() || ids.contains(cardId))
            return false;
        ids.insert(cardId);
    }
    return true;
}

/// The same alert: the same card, or cards of one id.
bool sameAlert(const InboxCardPtr& a, const InboxCardPtr& b)
{
    // Two cards without ids also count as the same alert; the row still ends up right, because
    // replaceRow() gives it the new card.
    return a == b || inboxCardId(a) == inboxCardId(b);
}

/// The roles whose values differ between the cards of two versions of one alert.
QList<int> changedRoles(const AlertCardFacts& before, const AlertCardFacts& after)
{
    QList<int> roles;
    const auto note = [&roles](bool differs, std::initializer_list<int> changed) {
        if (differs)
            roles.append(changed);
    };
    note(before.id != after.id, {InboxListModel::IdRole});
    note(before.title != after.title, {InboxListModel::TitleRole});
    note(before.body != after.body, {InboxListModel::BodyRole});
    // Both time texts are derived from the one creation time.
    note(before.createdAt != after.createdAt, {InboxListModel::TimeTextRole, InboxListModel::FullTimeRole});
    note(before.imageId != after.imageId, {InboxListModel::ImageIdRole});
    note(before.audioId != after.audioId, {InboxListModel::AudioIdRole});
    note(before.audioName != after.audioName, {InboxListModel::AudioNameRole});
    note(before.imminentThreat != after.imminentThreat, {InboxListModel::ImminentThreatRole});
    note(before.highPriority != after.highPriority, {InboxListModel::HighPriorityRole});
    note(before.read != after.read, {InboxListModel::ReadRole});
    note(before.incidentName != after.incidentName, {InboxListModel::IncidentNameRole});
    note(before.incidentId != after.incidentId, {InboxListModel::IncidentIdRole});
    // The card role carries the whole map, so it goes with every change: an alert that was just
    // read yields ReadRole and CardRole.
    roles.append(InboxListModel::CardRole);
    return roles;
}

} // namespace

InboxListModel::InboxListModel(QObject* parent) : QAbstractListModel(parent)
{
    m_nextSlice.setSingleShot(true);
    // With no interval the timer fires once the event loop comes round again, so input and
    // painting get their turn between slices. It is single-shot because applyStep() restarts it
    // only while cards are left.
    m_nextSlice.setInterval(0);
    connect(&m_nextSlice, &QTimer::timeout, this, &InboxListModel::applyStep);
}

int InboxListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

const QVariantMap& InboxListModel::textsOf(const Row& row) const
{
    // An empty map means the texts were not made yet. They are built on first request with the
    // time of that moment, so rows nobody looks at cost nothing; followClock() keeps the time text
    // current afterwards.
    if (row.texts.isEmpty()) {
        row.texts = alertCardData(*row.card, DateUtil::nowMSecsSinceEpoch());
        ++m_textsMade;
    }
    return row.texts;
}

QVariant InboxListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    const AlertCardFacts& facts = *row.card;
    // Body and times come from the made texts and the other single roles straight from the card,
    // so asking for a title alone builds no texts.
    switch (role) {
    case IdRole:
        return facts.id;
    case TitleRole:
        return facts.title;
    case BodyRole:
        return textsOf(row).value(u"body"_s);
    case TimeTextRole:
        return textsOf(row).value(u"timeText"_s);
    case FullTimeRole:
        return textsOf(row).value(u"fullTime"_s);
    case ImageIdRole:
        return facts.imageId;
    case AudioIdRole:
        return facts.audioId;
    case AudioNameRole:
        return facts.audioName;
    case ImminentThreatRole:
        return facts.imminentThreat;
    case HighPriorityRole:
        return facts.highPriority;
    case ReadRole:
        return facts.read;
    case IncidentNameRole:
        return facts.incidentName;
    case IncidentIdRole:
        return facts.incidentId;
    case CardRole:
        return textsOf(row);
    default:
        return {};
    }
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
    return row >= 0 && row < m_rows.size() ? textsOf(m_rows.at(row)) : QVariantMap();
}

QList<InboxCardPtr> InboxListModel::cards() const
{
    // Gives what the rows hold now, which can be fewer cards than setCards() received while slices
    // are still to come.
    QList<InboxCardPtr> cards;
    cards.reserve(m_rows.size());
    for (const Row& row : m_rows)
        cards.append(row.card);
    return cards;
}

void InboxListModel::followClock(qint64 nowMs)
{
    for (int index = 0; index < m_rows.size(); ++index) {
        Row& row = m_rows[index];
        // A row without texts will get the current time when they are made, and a time that is no
        // longer relative does not age.
        if (row.texts.isEmpty() || !DateUtil::isFriendlyTimeRelative(row.card->createdAt.value_or(0), nowMs))
            continue;
        const QString timeText = alertTimeAgo(row.card->createdAt, nowMs);
        // A view is told only when the wording differs, not at every tick.
        if (row.texts.value(u"timeText"_s).toString() == timeText)
            continue;
        row.texts[u"timeText"_s] = timeText;
        const QModelIndex changed = this->index(index);
        emit dataChanged(changed, changed, {TimeTextRole, CardRole});
    }
}

void InboxListModel::replaceRow(int row, const InboxCardPtr& card)
{
    Row& held = m_rows[row];
    if (held.card == card)
        return;
    // Equal content in a new object: the pointer is taken over so that the next comparison can end
    // at the check above, and no view is told.
    if (*held.card == *card) {
        held.card = card; // the same card: its texts stand
        return;
    }
    // Compared before the old card is replaced below, since the differences could not be found
    // afterwards.
    const QList<int> roles = changedRoles(*held.card, *card);
    held.card = card;
    // Cleared before the signal, because a view may ask for the data from within it and must get
    // texts of the new card.
    held.texts.clear();
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, roles);
}

void InboxListModel::setCards(const QList<InboxCardPtr>& cards)
{
    m_wanted = cards;
    // A slice still pending belongs to the former list. Dropping it is enough: the next step
    // compares the new list with the rows actually held, however far the former one got.
    m_nextSlice.stop();
    applyStep();
}

InboxListModel::Window InboxListModel::windowOf(const QList<InboxCardPtr>& cards) const
{
    // The rows that stand where they are at both ends (most changes: a poll in front, older alerts at the back).
    Window window;
    window.cardsEnd = int(cards.size());
    window.rowsEnd = int(m_rows.size());
    // With rows a, b, c and cards n, a, b, c the front stays at 0 and the back then matches c, b
    // and a, leaving cardsEnd 1 and rowsEnd 0: one card to insert, no row to remove.
    while (window.front < window.cardsEnd && window.front < window.rowsEnd
           && sameAlert(cards.at(window.front), m_rows.at(window.front).card))
        ++window.front;
    // Neither end passes the front, so a row is not counted on both sides and the ranges between
    // are never negative.
    while (window.cardsEnd > window.front && window.rowsEnd > window.front
           && sameAlert(cards.at(window.cardsEnd - 1), m_rows.at(window.rowsEnd - 1).card)) {
        --window.cardsEnd;
        --window.rowsEnd;
    }
    return window;
}

// Each pass measures the wanted list against the rows held by then, so cards of earlier slices
// count as standing or held. If a slice were 10 cards, 25 new ones on an empty model would come as
// 10, 10 and, through the first branch, the last 5.
void InboxListModel::applyStep()
{
    // At most a slice of new cards: given whole.
    const Window window = windowOf(m_wanted);
    if (window.cardsEnd - window.front <= kRowsPerSlice) {
        apply(m_wanted);
        return;
    }
    // The cards that stand at both ends, those between them whose alerts are held, and the first new ones up
    // to a slice.
    // (A first load holds no rows between the ends: no set, and no look-up per card.)
    QSet<QString> held;
    if (window.rowsEnd > window.front) {
        held.reserve(window.rowsEnd - window.front);
        for (int row = window.front; row < window.rowsEnd; ++row)
            held.insert(inboxCardId(m_rows.at(row).card));
    }
    QList<InboxCardPtr> step;
    step.reserve(m_wanted.size());
    step.append(m_wanted.mid(0, window.front));
    int fresh = 0;
    bool more = false;
    for (int index = window.front; index < window.cardsEnd; ++index) {
        const InboxCardPtr& card = m_wanted.at(index);
        // Held alerts are taken even when the slice is full: they need no new row, and leaving
        // them out would remove rows that a later step must insert again.
        if (!held.isEmpty() && held.contains(inboxCardId(card))) {
            step.append(card);
        } else if (fresh < kRowsPerSlice) {
            step.append(card);
            ++fresh;
        } else {
            // The loop runs on after this, because held alerts may still follow.
            more = true;
        }
    }
    step.append(m_wanted.mid(window.cardsEnd));
    apply(step);
    if (more)
        m_nextSlice.start();
}

void InboxListModel::apply(const QList<InboxCardPtr>& cards)
{
    const qsizetype countBefore = m_rows.size();
    const Window window = windowOf(cards);
    // Only new cards between the rows that stand, or only rows leaving: no matching needed.
    if (window.rowsEnd == window.front || window.cardsEnd == window.front) {
        // Standing rows keep their place but may have a newer version of their alert, so they go
        // through replaceRow() as well.
        for (int row = 0; row < window.front; ++row)
            replaceRow(row, cards.at(row));
        if (window.rowsEnd > window.front) {
            beginRemoveRows(QModelIndex(), window.front, window.rowsEnd - 1);
            m_rows.remove(window.front, window.rowsEnd - window.front);
            endRemoveRows();
        } else if (window.cardsEnd > window.front) {
            beginInsertRows(QModelIndex(), window.front, window.cardsEnd - 1);
            // Rows are opened in one go and filled before endInsertRows(); views read them from
            // then on, and data() dereferences the card.
            m_rows.insert(window.front, window.cardsEnd - window.front, Row {});
            for (int added = window.front; added < window.cardsEnd; ++added)
                m_rows[added].card = cards.at(added);
            endInsertRows();
        }
        // Rows and cards are of equal length by now, so one index serves both for the back part.
        for (int row = window.cardsEnd; row < cards.size(); ++row)
            replaceRow(row, cards.at(row));
        if (m_rows.size() != countBefore)
            emit countChanged();
        return;
    }
    const auto rowId = [](const Row& row) -> const QString& { return inboxCardId(row.card); };
    const auto cardId = [](const InboxCardPtr& card) -> const QString& { return inboxCardId(card); };
    // Matching by id needs a present and unique id on both sides. Failing that, the model is
    // reset, and views lose what they kept per row.
    if (!inboxCardsMatchable(cards, cardId) || !inboxCardsMatchable(m_rows, rowId)) {
        beginResetModel();
        m_rows.clear();
        for (const InboxCardPtr& card : cards)
            m_rows.append(Row {card, {}});
        endResetModel();
        if (m_rows.size() != countBefore)
            emit countChanged();
        return;
    }

    // Rows whose alert left, from the end, one run of neighbours at a time.
    QSet<QString> wanted;
    wanted.reserve(cards.size());
    for (const InboxCardPtr& card : cards)
        wanted.insert(inboxCardId(card));
    for (int last = int(m_rows.size()) - 1; last >= 0;) {
        if (wanted.contains(rowId(m_rows.at(last)))) {
            --last;
            continue;
        }
        // Rows a, x, y, b with cards a, n, b: b stays, then y and x leave as the single run 1 to
        // 2, and the search goes on at row 0.
        int first = last;
        while (first > 0 && !wanted.contains(rowId(m_rows.at(first - 1))))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }

    // Then row by row: the same alert (updated), an alert held further down (moved up), or new ones
    // (inserted together while they follow one another).
    QSet<QString> held;
    // Collected after the removals, so each id in it is also among the new cards.
    held.reserve(m_rows.size());
    for (const Row& row : std::as_const(m_rows))
        held.insert(rowId(row));
    // Rows before this index already match the cards one to one.
    for (int row = 0; row < cards.size();) {
        const QString& id = inboxCardId(cards.at(row));
        if (row < m_rows.size() && rowId(m_rows.at(row)) == id) {
            replaceRow(row, cards.at(row));
            ++row;
            continue;
        }
        // Rows a, b, c with cards c, a, b: c is found at 2 and moved to 0, after which a and b
        // match where they stand.
        if (held.contains(id)) {
            int from = row + 1;
            // Needs no bound: the id is held, and the rows above belong to other cards, so it must
            // lie further down.
            while (rowId(m_rows.at(from)) != id)
                ++from;
            // The source is below the target, as Qt requires here; it refuses a move of a row onto
            // its own place.
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), row);
            m_rows.move(from, row);
            endMoveRows();
            replaceRow(row, cards.at(row));
            ++row;
            continue;
        }
        int end = row + 1;
        while (end < cards.size() && !held.contains(inboxCardId(cards.at(end))))
            ++end;
        beginInsertRows(QModelIndex(), row, end - 1);
        m_rows.insert(row, end - row, Row {});
        for (int added = row; added < end; ++added)
            m_rows[added].card = cards.at(added);
        endInsertRows();
        row = end;
    }
    // No rows are left over past the last card: those still held were all wanted, so the loop has
    // matched or moved each of them.
    if (m_rows.size() != countBefore)
        emit countChanged();
}

} // namespace ql::pages
