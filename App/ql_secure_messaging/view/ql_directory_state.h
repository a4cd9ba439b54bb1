#pragma once

// The contact directory: naming and creating a directory chat, or adding people to a chat. A chat holds
// at most 99 people besides the member; its existing participants count against them.

#include "kernel/providers/provider_container.h"
#include "ql_rest_api/models/database/ql_contact.h"
#include "ql_secure_messaging/models/ql_conversation.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace ql::sm {

/// People a chat may hold besides the member.
inline constexpr int kDirectoryMaxPeople = 99;

/// The people picked in the directory, in the order they were ticked, next to the chat's existing
/// participants, who can be neither ticked nor cleared.
class QLDirectorySelection {
public:
    void setExisting(QList<qint64> ids) { m_existing = std::move(ids); }
    const QList<qint64>& existing() const { return m_existing; }
    const QList<qint64>& selected() const { return m_selected; }
    /// Existing participants plus the picked people.
    int count() const { return static_cast<int>(m_existing.size() + m_selected.size()); }
    bool isExisting(qint64 id) const { return m_existing.contains(id); }
    bool isSelected(qint64 id) const { return m_selected.contains(id); }
    /// Adds `id` while the count is below 99; false (nothing changed) otherwise, for an existing
    /// participant or one already picked.
    bool select(qint64 id);
    /// Takes `id` out of the picked people; false when it was not picked.
    bool unselect(qint64 id);

private:
    QList<qint64> m_existing;
    QList<qint64> m_selected;
};

/// The chat's invited ids after `added` joined it: the existing ids in their order, then the added ones
/// not among them.
QList<qint64> appendInvitedIds(const QList<qint64>& existing, const QList<qint64>& added);

/// The directory page's state (`QLContactDirectoryView`). `contextString` empty: create mode (a name and
/// people for a new chat); else add mode for that cached chat. Each `rows` entry is a map of "id" (text),
/// "firstName", "lastName", "title" (full name), "subtitle" (groups joined by ", "), "isActive",
/// "checkable" (false for an existing participant) and "checked"; each `strip` entry a map of "id",
/// "firstName", "lastName", "name" and "isActive".
class QLContactDirectoryState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString contextString READ contextString WRITE setContextString NOTIFY contextStringChanged)
    Q_PROPERTY(bool createMode READ createMode NOTIFY contextStringChanged)
    Q_PROPERTY(QString chatName READ chatName WRITE setChatName NOTIFY chatNameChanged)
    Q_PROPERTY(bool nameTouched READ nameTouched NOTIFY chatNameChanged)
    Q_PROPERTY(QString nameError READ nameError NOTIFY chatNameChanged)
    Q_PROPERTY(int participantCount READ participantCount NOTIFY selectionChanged)
    Q_PROPERTY(int maxPeople READ maxPeople CONSTANT)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList strip READ strip NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedIds READ selectedIds NOTIFY selectionChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY rowsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static QString logTag() { return QStringLiteral("QLContactDirectoryView"); }

    explicit QLContactDirectoryState(QObject* parent = nullptr);
    QLContactDirectoryState(ProviderContainer* container, QObject* parent);
    ~QLContactDirectoryState() override;

    QString contextString() const { return m_contextString; }
    void setContextString(const QString& contextString);
    bool createMode() const { return m_contextString.isEmpty(); }
    QString chatName() const { return m_chatName; }
    /// A change of the name field; the field counts as touched from then on.
    void setChatName(const QString& name);
    bool nameTouched() const { return m_nameTouched; }
    /// The name check's text once the field was touched (create mode only); empty otherwise.
    QString nameError() const;
    int participantCount() const { return m_selection.count(); }
    int maxPeople() const { return kDirectoryMaxPeople; }
    /// Create mode: a name and somebody picked; add mode: somebody picked.
    bool canSubmit() const;
    /// The offered contacts; a tick changes only their "checked" (and `selectedIds`), not `rowsChanged`.
    QVariantList rows() const;
    /// The picked ids in picking order.
    QStringList selectedIds() const;
    QVariantList strip() const;
    bool searching() const { return m_searching; }
    bool busy() const { return m_busy; }
    const QLDirectorySelection& selection() const { return m_selection; }
    /// The channel the directory's states are keyed by: the chat's, empty in create mode.
    QString channel() const { return m_channel; }

    /// A tick (true) or clear (false) of a row's box; returns whether the row is ticked afterwards.
    Q_INVOKABLE bool setChecked(const QString& contactId, bool checked);
    /// The remove button of a person in the selection strip.
    Q_INVOKABLE void removeSelected(const QString& contactId);
    /// Every change of the search text, at once.
    Q_INVOKABLE void search(const QString& term);
    /// The cancel button: the search state is dropped and the page popped.
    Q_INVOKABLE void cancel();
    /// The create / done button: creates the chat or adds the people, then leaves the page; `done` is
    /// called when the action ended (the button's busy state).
    Q_INVOKABLE void submit(const QJSValue& done = {});
    /// The action itself (what `submit` runs); failures are logged, never passed on.
    QCoro::Task<void> runSubmit();

signals:
    void contextStringChanged();
    void chatNameChanged();
    void selectionChanged();
    void rowsChanged();
    void busyChanged();

private:
    void listenToStates();
    void showParticipants();
    void showContacts();
    void setBusy(bool busy);
    void invalidateSearch();

    ProviderContainer* m_container = nullptr;
    QString m_contextString;
    QString m_channel;
    QString m_chatName;
    bool m_nameTouched = false;
    QLDirectorySelection m_selection;
    QList<rest::QLContact> m_contacts;
    bool m_searching = false;
    bool m_busy = false;
    bool m_started = false;
    Subscription m_participants;
    Subscription m_search;
};

} // namespace ql::sm
