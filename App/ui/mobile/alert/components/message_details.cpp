/*
 * Loads one alert, publishes it as shared state, and sends the member's confirmation, poll answer,
 * reply or new message to the server. An alert with a rich-text attachment is published twice by a
 * load: first on its own, then again once its page is written or has failed. The coroutines hold a
 * shared pointer to the notifier and take their services before the first wait, because the
 * notifier may be disposed while they are suspended. Confirming and answering a poll write into
 * the alert object the state holds instead of publishing a new one.
 */
#include "ui/mobile/alert/components/message_details.h"

#include "core/error_handling/exception_handler.h"
#include "core/http_client/session_providers.h"
#include "domain/repositories/files_repository.h"
#include "domain/repositories/message_repository.h"
#include "kernel/async/off_thread.h"
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_rest_api/http/ql_http_types.h"
#include "ql_ui_toolkit/html_page.h"
#include "ql_ui_toolkit/toast.h"
#include "ui/mobile/alert/components/private_downloads.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace ql::alerts {
namespace {

// Rethrowing is how the type behind an exception_ptr is found. `failure` must not be null, since
// rethrowing a null pointer is undefined; the callers here pass one only after a catch has filled
// it.
bool isHttpFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const rest::HttpFailure&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

const NotifierProviderFamily<MessageDetails, QString> messageDetailsProvider(
    "messageDetailsProvider",
    [](Ref& ref, const QString& messageId) {
        // The shared pointer has to exist before the load starts: getMessageDetail calls
        // shared_from_this at once, which would throw inside the constructor. That is why the load
        // is started here and not there.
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

// A non-empty id starts out as loading because the provider starts the load right after
// construction; with an empty id no load would ever clear the flag. The base is initialised before
// `m_messageId`, so the id is tested before it is moved away.
MessageDetails::MessageDetails(Ref ref, QString messageId)
    : Notifier<MessageDetailsState>(MessageDetailsState {!messageId.isEmpty(), nullptr})
    , m_ref(std::move(ref))
    , m_messageId(std::move(messageId))
{
}

QString MessageDetails::richTextPage(const QByteArray& bytes)
{
    noteBodyBuffer(bytes.size());
    // Stateless makes a character cut off at the end of the bytes an error; otherwise the decoder
    // would hold it back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in this conversion to QString, so hasError() means something only after it.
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
    data::MessageDetailEntityPtr alert;
    try {
        alert = co_await messages->getMessageDetail(id);
    } catch (...) {
        // A co_await is not allowed inside a catch handler, so the exception is stored and dealt
        // with below. The other methods that wait for the handler do the same.
        failure = std::current_exception();
    }
    if (failure) {
        if (mounted()) {
            // Starting from a copy changes the loading flag alone, so an alert from an earlier
            // load survives a failed reload.
            MessageDetailsState kept = state();
            kept.loading = false;
            setState(kept);
        }
        // Reached after disposal too: only the state change depends on mounted(), not the report.
        co_await handler->handle(failure);
        co_return data::MessageDetailEntityPtr();
    }
    // The name has to match exactly, and the first match is used; further attachments of that name
    // are ignored.
    const auto rich = std::find_if(alert->attachments.cbegin(), alert->attachments.cend(),
                                   [](const auto& attachment) { return attachment.name == kRichTextAttachmentName; });
    if (rich == alert->attachments.cend()) {
        if (mounted())
            setState({false, alert});
        co_return alert;
    }
    // The alert shows while its rich-text page downloads (a first load is still loading); whatever becomes of
    // the download, its own text stays.
    if (mounted())
        setState({state().loading, alert, true, false});
    std::exception_ptr richFailure;
    try {
        QByteArray bytes = co_await files->getAttachmentBytes(rich->id.value_or(QString()));
        // Each alert's page in a folder of its own: two alerts' pages never share a file.
        const QString owner = alert->id.value_or(id);
        if (bytes.size() >= kOffThreadReadBytes) {
            // A long page is decoded, prepared and written off the UI thread (a write of hundreds of megabytes
            // held the window for seconds); the folder is made here, where its once-per-run emptying lives.
            auto prepare = [bytes = std::move(bytes), folder = PrivateDownloads::folder(), owner]() mutable {
                const QByteArray page = richTextPage(bytes).toUtf8();
                // Frees the raw bytes before the write, so a very large page is not held in memory
                // both raw and prepared. Changing the capture is what needs the lambda to be
                // mutable.
                bytes = QByteArray();
                return PrivateDownloads::writeIn(folder, owner, kRichTextAttachmentName, page);
            };
            // The path goes into the same alert object that was published before the download;
            // what tells the next state from that one is its flags.
            alert->richTextFile = co_await offThread<QString>(std::move(prepare));
        } else {
            alert->richTextFile = PrivateDownloads::write(owner, kRichTextAttachmentName, richTextPage(bytes).toUtf8());
        }
    } catch (...) {
        richFailure = std::current_exception();
    }
    if (mounted())
        setState({false, alert, false, richFailure != nullptr});
    // A failed download is reported through the handler, while malformed UTF-8 or a failed write
    // is only logged. Either way the alert is returned below.
    if (richFailure) {
        if (isHttpFailure(richFailure))
            co_await handler->handle(richFailure);
        else
            Log::e(kMessageNotifierTag, u"The rich text could not be prepared"_s, richFailure);
    }
    co_return alert;
}

// For example, 52.5 and 13.25 give "52.5,13.25". QString::number writes a dot whatever the user's
// locale, so the comma can only be the separator.
QString MessageDetails::positionText(double latitude, double longitude)
{
    return QString::number(latitude, 'g', QLocale::FloatingPointShortest) + u','
           + QString::number(longitude, 'g', QLocale::FloatingPointShortest);
}

QCoro::Task<bool> MessageDetails::confirm()
{
    const auto self = shared_from_this();
    const data::MessageDetailEntityPtr alert = state().alert;
    if (!alert)
        co_return false;
    const auto messages = m_ref.read(data::messagesRepositoryProvider);
    const auto handler = m_ref.read(exceptionHandlerProvider);
    std::exception_ptr failure;
    try {
        const QString answered = co_await messages->markMessage(alert->id.value_or(QString()), u"MARK_AS_CONFIRMED"_s);
        // Read again because a reload may have replaced the alert during the wait; `alert` from
        // above could by now be an object the state no longer holds.
        const data::MessageDetailEntityPtr held = state().alert;
        if (held && held->state)
            held->state = held->state->copyWith(std::nullopt, true);
        co_return !answered.isEmpty();
    } catch (...) {
        failure = std::current_exception();
    }
    // Written only on this path, so a later successful confirm leaves the value as it was. It is
    // set before the handler is awaited, so it is already current while the failure is being
    // handled.
    m_confirmMayHaveArrived = ExceptionHandler::mayHaveArrived(failure);
    co_await handler->handle(failure);
    co_return false;
}

// Needs no held alert to send, because the caller supplies both ids; a held alert matters only for
// recording the answer afterwards.
QCoro::Task<void> MessageDetails::selectPollingResponse(QString messageId, QString surveyId, data::OptionsModel option)
{
    const auto self = shared_from_this();
    const auto messages = m_ref.read(data::messagesRepositoryProvider);
    const auto handler = m_ref.read(exceptionHandlerProvider);
    std::exception_ptr failure;
    try {
        const QString answer = co_await messages->selectPollingResponse(messageId, surveyId, option);
        const data::MessageDetailEntityPtr held = state().alert;
        if (!answer.isEmpty() && held) {
            data::SurveyResultModel result;
            result.selectedOption = data::SelectedOption {option.id};
            // The whole list is replaced, so choosing one option and then another leaves a single
            // result that names the second.
            held->surveyResults = QList<data::SurveyResultModel> {result};
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    co_await handler->handle(failure);
}

QCoro::Task<std::optional<QString>> MessageDetails::sendReply(QString text, std::optional<QString> imagePath,
                                                              std::optional<QString> position)
{
    const auto self = shared_from_this();
    const data::MessageDetailEntityPtr alert = state().alert;
    if (!alert)
        co_return std::nullopt;
    const auto messages = m_ref.read(data::messagesRepositoryProvider);
    const auto files = m_ref.read(data::fileRepositoryProvider);
    const auto handler = m_ref.read(exceptionHandlerProvider);
    std::exception_ptr failure;
    try {
        // Stays empty without a photo. A missing position is likewise sent as empty text, so the
        // repository gets plain strings for both.
        QString imageId;
        if (imagePath) {
            // If the upload throws, control goes straight to the catch, so no reply is posted
            // without its photo.
            const data::ImageUploadModel uploaded = co_await files->uploadImage(*imagePath);
            imageId = uploaded.id.value_or(QString());
        }
        const QString answer =
            co_await messages->replyMessage(alert->id.value_or(QString()), text, imageId, position.value_or(QString()));
        co_return answer;
    } catch (...) {
        failure = std::current_exception();
    }
    // One failure gives one report: an HTTP failure is left to the handler, and the toast below is
    // shown just for the others, such as a photo that cannot be read.
    if (isHttpFailure(failure)) {
        co_await handler->handle(failure);
    } else {
        Log::e(kMessageNotifierTag, u"Error sending a reply"_s, failure);
        ui::Toast::instance().show(Localization::current().replySentFailed());
    }
    co_return std::nullopt;
}

// Works without a held alert, as the message is new and refers to none.
QCoro::Task<std::optional<QString>> MessageDetails::sendMessage(data::CategoryModel category, std::optional<QString> body,
                                                                std::optional<QString> imagePath,
                                                                std::optional<data::LocationModel> position,
                                                                std::optional<QString> title)
{
    const auto self = shared_from_this();
    const auto messages = m_ref.read(data::messagesRepositoryProvider);
    const auto files = m_ref.read(data::fileRepositoryProvider);
    try {
        // Stays unset without a photo, which is distinct from an empty list.
        std::optional<QList<data::ImageModel>> images;
        if (imagePath) {
            const data::ImageUploadModel uploaded = co_await files->uploadImage(*imagePath);
            images = QList<data::ImageModel> {data::ImageModel {uploaded.id, std::nullopt, std::nullopt}};
        }
        // The fields are filled by position: title, body, category, position, images. This differs
        // from the parameter order, so a change to either needs care.
        data::MemberMessageModel message {std::move(title), std::move(body), std::move(category), std::move(position),
                                          std::move(images)};
        const QString answer = co_await messages->sendMessage(std::move(message));
        co_return answer;
    } catch (...) {
        // Logging needs no wait, so it can be done inside the handler.
        Log::e(kMessageNotifierTag, u"Error sending unsolicited message"_s, std::current_exception());
    }
    const L10n& texts = Localization::current();
    // Unlike sendReply, HTTP and other failures end alike here: one error toast, without the
    // exception handler.
    ui::Toast::instance().show(texts.genericAPIExceptionMessage(texts.messageRequestFailed()), ui::ToastType::Error);
    co_return std::nullopt;
}

} // namespace ql::alerts
