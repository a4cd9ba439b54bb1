/*
 * Loads contacts page by page for a search term and publishes them as the controller's state.
 * Requests from the user pass through schedule, which lets only the latest one run; runSearch or
 * runNextPage then stores a loading state and sends the fetch. getContacts merges the answer into
 * the state held when it started, so that state must be set first. Each fetch carries a number,
 * and applyAnswer accepts only the newest.
 */
#include "ui/mobile/scheduling/contact_list.h"

#include "domain/repositories/scheduling_repository.h"
#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_localization/l10n_generated.h"
#include "ql_logging/log.h"
#include "ui/mobile/scheduling/scheduling_support.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace ql::scheduling {

QCoro::Task<void> contactSearchReply(std::weak_ptr<ContactListController> weak, std::uint64_t request,
                                     QCoro::Task<ContactListSearch> fetch)
{
    // Only a weak pointer is held across the wait, so a running fetch does not keep the controller
    // alive; the answer is dropped if it has gone.
    ContactListSearch value = co_await std::move(fetch);
    auto self = weak.lock();
    if (self && self->mounted())
        self->applyAnswer(request, std::move(value));
}

ContactListController::ContactListController(Ref ref)
    : Notifier(AsyncValue<ContactListSearch>::loading())
    , m_ref(std::move(ref))
    , m_debouncer(*m_ref.read(clockProvider), kDebounce)
{
}

void ContactListController::start()
{
    send(getContacts(QString(), 1));
}

QCoro::Task<ContactListSearch> ContactListController::getContacts(QString term, std::optional<qint64> currentPage)
{
    // Copied into the coroutine so that reading the repository and the mounted check below do not
    // touch the controller after the wait.
    const Ref ref = m_ref;
    // What is held when the request starts: the merge is made against it.
    const std::optional<ContactListSearch> before = held() ? std::optional(*held()) : std::nullopt;
    const qint64 page = currentPage.value_or(before ? before->currentPage : 1);
    try {
        const auto repository = ref.read(data::scheduling::schedulingRepositoryProvider);
        const data::scheduling::SearchedContactData answer = co_await repository->getContacts(term, page);
        if (!answer.data)
            throw FormatException("The contact answer has no data");
        ContactListSearch result;
        result.term = term;
        result.currentPage = before ? before->currentPage : 1;
        result.totalPageCount = answer.totalPageCount;
        // Appending also serves a new search: runSearch has already stored the new term with an
        // empty contact list, so page 1 stands alone. For a next page the held contacts are still
        // there and the answer extends them.
        if (term.isEmpty() || (before && before->term == term)) {
            if (before)
                result.contacts = before->contacts;
            result.contacts.append(*answer.data);
        } else {
            result.contacts = *answer.data;
        }
        co_return result;
    } catch (...) {
        Log::e(kTag, u"Unable to retrieve contact data"_s, std::current_exception());
    }
    if (ref.mounted())
        showApiErrorToast(ref, schedulingTexts().getContactsAPIException());
    // A failure still yields a value, with the contacts and page numbers held at the start, so the
    // state is replaced as after a success.
    ContactListSearch kept;
    kept.term = term;
    if (before) {
        kept.contacts = before->contacts;
        kept.currentPage = before->currentPage;
        kept.totalPageCount = before->totalPageCount;
    }
    co_return kept;
}

void ContactListController::schedule(std::function<void(ContactListController&)> action, bool instant)
{
    const std::uint64_t id = ++m_scheduled;
    std::weak_ptr<ContactListController> weak = weak_from_this();
    auto fire = [weak, id, action] {
        auto self = weak.lock();
        // The id check covers the zero-delay timer, which the debouncer cannot cancel: if call 4
        // is queued and call 5 arrives, 4 finds m_scheduled at 5 and does nothing.
        if (self && self->mounted() && self->m_scheduled == id)
            action(*self);
    };
    if (instant) {
        m_debouncer.cancel();
        QTimer::singleShot(0, fire);
    } else {
        m_debouncer.run(fire);
    }
}

void ContactListController::searchByContactName(const QString& term, bool instant)
{
    m_searchPending = true;
    schedule([term](ContactListController& self) { self.runSearch(term); }, instant);
}

void ContactListController::searchByScroll()
{
    m_searchPending = false;
    schedule([](ContactListController& self) { self.runNextPage(); }, false);
}

void ContactListController::searchByVisibleEnd()
{
    // Scheduling a page here would supersede the waiting search, and the typed term would never be
    // sent.
    if (!m_searchPending)
        searchByScroll();
}

void ContactListController::runSearch(const QString& term)
{
    m_searchPending = false;
    ContactListSearch searching;
    searching.loading = true;
    searching.term = term;
    searching.currentPage = 1;
    if (const ContactListSearch* before = held())
        searching.totalPageCount = before->totalPageCount;
    setState(AsyncValue<ContactListSearch>::data(searching));
    send(getContacts(term, 1));
}

void ContactListController::runNextPage()
{
    const ContactListSearch* before = held();
    // Nothing held yet means neither page is known: no next page.
    if (!before || before->loading)
        return;
    if (before->currentPage == before->totalPageCount)
        return;
    ContactListSearch next = *before;
    next.loading = true;
    next.currentPage = before->currentPage + 1;
    // Must precede getContacts, which is given no page and takes the raised currentPage from the
    // held state.
    setState(AsyncValue<ContactListSearch>::data(next));
    send(getContacts(next.term));
}

void ContactListController::send(QCoro::Task<ContactListSearch> fetch)
{
    const std::uint64_t request = ++m_sent;
    spawn(contactSearchReply(weak_from_this(), request, std::move(fetch)));
}

void ContactListController::applyAnswer(std::uint64_t request, ContactListSearch value)
{
    // If requests 2 and 3 are both out, answer 2 is ignored even when it arrives last.
    if (request != m_sent)
        return; // a later search or page went out: its answer decides
    setState(AsyncValue<ContactListSearch>::data(std::move(value)));
}

const NotifierProvider<ContactListController> contactListControllerProvider(
    "contactListControllerProvider",
    [](Ref& ref) {
        auto controller = std::make_shared<ContactListController>(ref);
        // Called after construction because weak_from_this yields nothing until a shared pointer
        // owns the controller, and the first answer would be lost.
        controller->start();
        return controller;
    },
    Lifetime::AutoDispose);

} // namespace ql::scheduling
