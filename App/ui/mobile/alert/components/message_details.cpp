#include "ui/mobile/alert/components/message_details.h"

#include "core/error_handling/exception_handler.h"
#include "core/http_client/session_providers.h"
#include "data/repositories/files_repository_impl.h"
#include "data/repositories/message_repository_impl.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_ui_toolkit/html_page.h"
#include "ui/mobile/alert/components/private_downloads.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace ql::alerts {

const NotifierProviderFamily<MessageDetails, QString> messageDetailsProvider(
    "messageDetailsProvider",
    [](Ref& ref, const QString& messageId) {
        auto details = std::make_shared<MessageDetails>(ref, messageId);
        if (!messageId.isEmpty())
            spawn(details->getMessageDetail(messageId));
        return details;
    },
    Lifetime::AutoDispose);

const Provider<bool> isRichTextViewProvider(
    "isRichTextViewProvider",
    [](Ref& ref) { return ref.watch(session::sessionManagerChangeNotifierProvider)->getPreferRichTextVersion(); },
    Lifetime::AutoDispose);

MessageDetails::MessageDetails(Ref ref, QString messageId)
    : Notifier<MessageDetailsState>(MessageDetailsState {!messageId.isEmpty(), nullptr})
    , m_ref(std::move(ref))
    , m_messageId(std::move(messageId))
{
}

QString MessageDetails::richTextPage(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        throw FormatException("The rich-text version is not UTF-8");
    return ui::wrapInHtml(text);
}

QCoro::Task<data::MessageDetailEntityPtr> MessageDetails::getMessageDetail(QString id)
{
    // The member may be disposed while a request runs: it is kept alive, changes nothing then, and
    // every service is taken before the first wait.
    const auto self = shared_from_this();
    const auto messages = m_ref.read(data::messagesRepositoryProvider);
    const auto files = m_ref.read(data::fileRepositoryProvider);
    const auto handler = m_ref.read(exceptionHandlerProvider);
    std::exception_ptr failure;
    try {
        const auto alert = co_await messages->getMessageDetail(id);
        const auto rich = std::find_if(alert->attachments.cbegin(), alert->attachments.cend(),
                                       [](const auto& attachment) { return attachment.name == kRichTextAttachmentName; });
        if (rich != alert->attachments.cend()) {
            const QByteArray bytes = co_await files->getAttachmentBytes(rich->id.value_or(QString()));
            const QString page = richTextPage(bytes);
            // Each alert's page in a folder of its own: two alerts' pages never share a file.
            alert->richTextFile = PrivateDownloads::write(alert->id.value_or(id), kRichTextAttachmentName, page.toUtf8());
        }
        if (mounted())
            setState({false, alert});
        co_return alert;
    } catch (...) {
        failure = std::current_exception();
    }
    if (mounted())
        setState({false, state().alert});
    co_await handler->handle(failure);
    co_return data::MessageDetailEntityPtr();
}

} // namespace ql::alerts
