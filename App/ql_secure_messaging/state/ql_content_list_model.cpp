#include "ql_secure_messaging/state/ql_content_list_model.h"

#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/state/ql_content_state.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::sm {

QLChatMessageListModel::QLChatMessageListModel(ProviderContainer& container, QString channel, QObject* parent)
    : QAbstractListModel(parent)
{
    m_subscription = container.listen(
        QLSecureMessagingContentStateFamily(channel), [this](const auto&, const QList<ChatViewMessage>& next) { update(next); },
        true);
}

QLChatMessageListModel::ShownText QLChatMessageListModel::shownText(const QString& text)
{
    qsizetype end = std::min(text.size(), kShownCharacters);
    qsizetype lines = 1;
    for (qsizetype i = 0; i < end; ++i) {
        if (text[i] == u'\n' && ++lines > kShownLines) {
            end = i;
            break;
        }
    }
    if (end >= text.size())
        return {text, false};
    // Never half a surrogate pair.
    if (end > 0 && text[end - 1].isHighSurrogate())
        --end;
    QString shown = text.left(end);
    while (!shown.isEmpty() && shown.back().isSpace())
        shown.chop(1);
    return {shown + QChar(0x2026), true};
}

void QLChatMessageListModel::reset(const QList<ChatViewMessage>& messages)
{
    const bool countChanges = messages.size() != m_messages.size();
    beginResetModel();
    m_messages = messages;
    m_ids.clear();
    for (const ChatViewMessage& message : messages)
        m_ids.insert(message.id);
    m_shown.clear();
    m_shown.reserve(messages.size());
    for (const ChatViewMessage& message : messages)
        m_shown.append(shownText(message.text));
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

void QLChatMessageListModel::update(const QList<ChatViewMessage>& next)
{
    // Rows that repeat an id came by a reset: another one brings them in step.
    if (m_ids.size() != m_messages.size()) {
        reset(next);
        return;
    }
    // Most changes are at the ends: a live message on top, an older page at the bottom, rows changed in
    // place. Rows whose ids match from the top and from the bottom stay; when the rest is only new rows
    // or only gone rows, that is the change (no id sets of the whole list).
    const qsizetype common = std::min(m_messages.size(), next.size());
    qsizetype head = 0;
    while (head < common && m_messages[head].id == next[head].id)
        ++head;
    qsizetype tail = 0;
    while (tail < common - head && m_messages[m_messages.size() - 1 - tail].id == next[next.size() - 1 - tail].id)
        ++tail;
    if (head + tail == m_messages.size() || head + tail == next.size()) {
        const qsizetype added = next.size() - head - tail;
        const qsizetype gone = m_messages.size() - head - tail;
        QSet<QString> addedIds;
        for (qsizetype i = head; i < head + added; ++i) {
            if (m_ids.contains(next[i].id) || addedIds.contains(next[i].id)) {
                reset(next);
                return;
            }
            addedIds.insert(next[i].id);
        }
        const auto changeRow = [this](qsizetype at, const ChatViewMessage& wanted) {
            if (m_messages[at] == wanted)
                return;
            if (m_messages[at].text != wanted.text)
                m_shown[at] = shownText(wanted.text);
            m_messages[at] = wanted;
            Q_EMIT dataChanged(index(int(at)), index(int(at)));
        };
        for (qsizetype i = 0; i < head; ++i)
            changeRow(i, next[i]);
        for (qsizetype i = 0; i < tail; ++i)
            changeRow(m_messages.size() - 1 - i, next[next.size() - 1 - i]);
        if (gone > 0) {
            beginRemoveRows({}, int(head), int(head + gone - 1));
            for (qsizetype i = head; i < head + gone; ++i)
                m_ids.remove(m_messages[i].id);
            m_messages.remove(head, gone);
            m_shown.remove(head, gone);
            endRemoveRows();
        }
        if (added > 0) {
            beginInsertRows({}, int(head), int(head + added - 1));
            for (qsizetype i = head; i < head + added; ++i) {
                m_messages.insert(i, next[i]);
                m_shown.insert(i, shownText(next[i].text));
            }
            m_ids.unite(addedIds);
            endInsertRows();
        }
        if (added != gone)
            Q_EMIT countChanged();
        return;
    }

    QSet<QString> nextIds;
    nextIds.reserve(next.size());
    for (const ChatViewMessage& message : next)
        nextIds.insert(message.id);
    if (nextIds.size() != next.size()) {
        reset(next);
        return;
    }
    QSet<QString>& heldIds = m_ids;
    const qsizetype countBefore = m_messages.size();

    // Rows that are gone, in runs from the bottom.
    for (qsizetype end = m_messages.size(); end > 0;) {
        if (nextIds.contains(m_messages[end - 1].id)) {
            --end;
            continue;
        }
        qsizetype first = end - 1;
        while (first > 0 && !nextIds.contains(m_messages[first - 1].id))
            --first;
        beginRemoveRows({}, int(first), int(end - 1));
        for (qsizetype i = first; i < end; ++i)
            heldIds.remove(m_messages[i].id);
        m_messages.remove(first, end - first);
        m_shown.remove(first, end - first);
        endRemoveRows();
        end = first;
    }

    // Then row by row: kept in place, moved up from further down, or new (inserted in runs).
    for (qsizetype at = 0; at < next.size();) {
        const ChatViewMessage& wanted = next[at];
        if (at < m_messages.size() && m_messages[at].id == wanted.id) {
            if (!(m_messages[at] == wanted)) {
                if (m_messages[at].text != wanted.text)
                    m_shown[at] = shownText(wanted.text);
                m_messages[at] = wanted;
                Q_EMIT dataChanged(index(int(at)), index(int(at)));
            }
            ++at;
            continue;
        }
        if (!heldIds.contains(wanted.id)) {
            qsizetype end = at + 1;
            while (end < next.size() && !heldIds.contains(next[end].id))
                ++end;
            beginInsertRows({}, int(at), int(end - 1));
            for (qsizetype i = at; i < end; ++i) {
                m_messages.insert(i, next[i]);
                m_shown.insert(i, shownText(next[i].text));
                heldIds.insert(next[i].id);
            }
            endInsertRows();
            at = end;
            continue;
        }
        qsizetype from = at + 1;
        while (m_messages[from].id != wanted.id)
            ++from;
        beginMoveRows({}, int(from), int(from), {}, int(at));
        // Taken out and put back (a rotation trips a false "may be used uninitialized" of GCC 12).
        ChatViewMessage moved = m_messages.takeAt(from);
        m_messages.insert(at, std::move(moved));
        ShownText movedText = m_shown.takeAt(from);
        m_shown.insert(at, std::move(movedText));
        endMoveRows();
        // Compared and updated on the next round, now in place.
    }
    if (m_messages.size() != countBefore)
        Q_EMIT countChanged();
}

int QLChatMessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QString QLChatMessageListModel::kindName(ChatViewMessageKind kind)
{
    return chatViewMessageKindName(kind);
}

QString QLChatMessageListModel::statusName(std::optional<ChatViewMessageStatus> status)
{
    if (!status)
        return u"none"_s;
    switch (*status) {
    case ChatViewMessageStatus::sending:
        return u"sending"_s;
    case ChatViewMessageStatus::sent:
        return u"sent"_s;
    case ChatViewMessageStatus::delivered:
        return u"delivered"_s;
    case ChatViewMessageStatus::seen:
        return u"seen"_s;
    case ChatViewMessageStatus::error:
        return u"error"_s;
    }
    return u"none"_s;
}

QVariant QLChatMessageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_messages.size())
        return {};
    const ChatViewMessage& message = m_messages[index.row()];
    switch (role) {
    case KindRole:
        return kindName(message.kind);
    case AuthorIdRole:
        return message.author.id;
    case AuthorFirstNameRole:
        return message.author.firstName.value_or(QString());
    case AuthorLastNameRole:
        return message.author.lastName.value_or(QString());
    case AuthorActiveRole:
        return isActive(message.author);
    case AuthorGroupsRole:
        return QStringList(groups(message.author));
    case CreatedAtRole:
        return message.createdAt;
    case MessageIdRole:
        return message.id;
    case StatusRole:
        return statusName(message.status);
    case TextRole:
        return m_shown[index.row()].text;
    case MetadataRole:
        return message.metadata;
    case FullTextRole:
        return message.text;
    case TextCutRole:
        return m_shown[index.row()].cut;
    default:
        return {};
    }
}

QHash<int, QByteArray> QLChatMessageListModel::roleNames() const
{
    return {{KindRole, "kind"},
            {AuthorIdRole, "authorId"},
            {AuthorFirstNameRole, "authorFirstName"},
            {AuthorLastNameRole, "authorLastName"},
            {AuthorActiveRole, "authorActive"},
            {AuthorGroupsRole, "authorGroups"},
            {CreatedAtRole, "createdAt"},
            {MessageIdRole, "messageId"},
            {StatusRole, "status"},
            {TextRole, "text"},
            {MetadataRole, "metadata"},
            {FullTextRole, "fullText"},
            {TextCutRole, "textCut"}};
}

} // namespace ql::sm
