/*
 * Turns the question "resend, delete or cancel?" into something a coroutine can await. The
 * presenter passes its texts and a callback to the singleton host, which files the callback under
 * an id and signals QML. QML replies with that id, and the callback resumes the waiting coroutine.
 */
#include "ql_secure_messaging/view/ql_conversation_sheet.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace ql::sm {

namespace {

class QLHostSheetPresenter final : public QLFailedMessagePresenter {
public:
    QCoro::Task<QLSheetAction> showFailedMessageSheet(QString title, QString resend, QString deleteText, QString cancel) override
    {
        // The answer always comes from the event loop, after the wait below has begun.
        detail::QLSheetAnswer waiting;
        // The callback is kept by the host and may outlive this coroutine frame, where `waiting`
        // lives; the QPointer then reads null and a late answer is dropped.
        QPointer<detail::QLSheetAnswer> target(&waiting);
        QLFailedMessageSheetHost::instance().request(title, resend, deleteText, cancel, [target](QLSheetAction action) {
            if (target)
                target->give(action);
        });
        const int choice = co_await qCoro(&waiting, &detail::QLSheetAnswer::answered);
        co_return QLSheetAction(choice);
    }
};

} // namespace

QLSheetAction QLFailedMessageSheetHost::actionOf(int answer)
{
    switch (answer) {
    case 1:
        return QLSheetAction::resend;
    case 2:
        return QLSheetAction::delete_;
    default:
        return QLSheetAction::cancel;
    }
}

QLFailedMessageSheetHost& QLFailedMessageSheetHost::instance()
{
    static QLFailedMessageSheetHost* host = new QLFailedMessageSheetHost();
    return *host;
}

QLFailedMessageSheetHost* QLFailedMessageSheetHost::create(QQmlEngine*, QJSEngine*)
{
    QLFailedMessageSheetHost* host = &instance();
    // Otherwise the QML engine would own the singleton and delete it on shutdown, leaving
    // instance() with a dangling pointer.
    QJSEngine::setObjectOwnership(host, QJSEngine::CppOwnership);
    return host;
}

void QLFailedMessageSheetHost::setAttached(bool attached)
{
    if (m_attached == attached)
        return;
    m_attached = attached;
    // m_attached is already false here, so a request made from inside one of these answers is
    // added as unattached.
    if (!attached)
        m_pending.answerAllWithFallback();
    Q_EMIT attachedChanged();
}

void QLFailedMessageSheetHost::request(QString title, QString resend, QString deleteText, QString cancel,
                                       std::function<void(QLSheetAction)> done)
{
    if (const int id = m_pending.add(this, m_attached, std::move(done)))
        Q_EMIT sheetRequested(id, title, resend, deleteText, cancel);
}

void QLFailedMessageSheetHost::answer(int id, int choice)
{
    m_pending.answer(id, actionOf(choice));
}

std::shared_ptr<QLFailedMessagePresenter> makeFailedMessageSheetPresenter()
{
    return std::make_shared<QLHostSheetPresenter>();
}

} // namespace ql::sm
