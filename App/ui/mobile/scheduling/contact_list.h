#pragma once

#include "data/models/scheduling/scheduling_models.h"
#include "kernel/async/debouncer.h"
#include "kernel/providers/provider.h"

#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace ql::scheduling {

using data::scheduling::SearchedContact;

/// The contact search's value: what was found so far for one term, page by page.
struct ContactListSearch {
    /// A request for this value is under way.
    bool loading = false;
    /// In answer order, pages appended.
    QList<SearchedContact> contacts;
    /// Empty for all contacts.
    QString term;
    /// The last page asked for, counted from 1.
    qint64 currentPage = 1;
    /// As the last answer gave it.
    std::optional<qint64> totalPageCount;
};

/// A paged search of contacts by name. The name search and the next-page request share one 750 ms
/// debouncer: a new request of either kind replaces a pending one. Only the newest request that went out
/// may change the value: the answer of a search or page superseded by a later request is dropped.
class ContactListController : public Notifier<AsyncValue<ContactListSearch>>,
                              public std::enable_shared_from_this<ContactListController> {
public:
    static inline const QString kTag = QStringLiteral("Contact List Provider");
    static constexpr std::chrono::milliseconds kDebounce {750};

    explicit ContactListController(Ref ref);

    /// Asks for all contacts, page 1 (called once, by the provider).
    void start();

    /// Fetches one page (`currentPage`, else the held value's page) and merges it with the held value;
    /// never fails: a failure is toasted and keeps what was found.
    QCoro::Task<ContactListSearch> getContacts(QString term, std::optional<qint64> currentPage = std::nullopt);
    /// A new search for `term` after 750 ms, or on the next turn of the event loop when `instant`.
    void searchByContactName(const QString& term, bool instant = false);
    /// After 750 ms, the next page unless the held page is the last (or both are unknown) or a request
    /// is under way.
    void searchByScroll();
    /// The list's end is on screen without a scroll: as searchByScroll, but never in place of a name
    /// search still waiting for its 750 ms.
    void searchByVisibleEnd();

private:
    void schedule(std::function<void(ContactListController&)> action, bool instant);
    void runSearch(const QString& term);
    void runNextPage();
    /// Sends `fetch` as the newest request; its answer is published unless a later one went out.
    void send(QCoro::Task<ContactListSearch> fetch);
    void applyAnswer(std::uint64_t request, ContactListSearch value);
    const ContactListSearch* held() const { return state().valueOrNull(); }

    friend QCoro::Task<void> contactSearchReply(std::weak_ptr<ContactListController>, std::uint64_t,
                                                QCoro::Task<ContactListSearch>);

    Ref m_ref;
    Debouncer m_debouncer;
    /// Bumped by every scheduled request; a pending action runs only while it is the newest.
    std::uint64_t m_scheduled = 0;
    /// Bumped by every request that goes out.
    std::uint64_t m_sent = 0;
    /// A name search is scheduled and has not run yet.
    bool m_searchPending = false;
};

/// Disposed when nothing watches it.
extern const NotifierProvider<ContactListController> contactListControllerProvider;

} // namespace ql::scheduling
