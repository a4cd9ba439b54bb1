/*
 * Sends the alert and incident requests and turns the answers into records or plain text. Fetching
 * the list is the involved path: its entries are parsed one by one, away from the calling thread
 * when the body is large. The parser hands its warnings back as data, so that logging and the
 * shared set of known keys are touched only in getMessages, once the parsing is done.
 */
#include "data/datasources/remote/api/message_api.h"

#include "kernel/async/off_thread.h"
#include "kernel/errors.h"
#include "kernel/json/codec.h"
#include "kernel/json/json.h"
#include "ql_logging/log.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace ql::data {
namespace {

const QString kMessages = u"/notifications/messages"_s;
const QString kMessageApiTag = u"MessageApi"_s;

} // namespace

const Provider<std::shared_ptr<SkippedAlerts>> skippedAlertsProvider("skippedAlertsProvider",
                                                                     [](Ref&) { return std::make_shared<SkippedAlerts>(); });

// As remoteDataSourceProvider<MessageApi>(…, ClientUse::watch), with the run's skipped alerts.
const Provider<std::shared_ptr<MessageApi>> messageApiProvider(
    "messageApiProvider",
    [](Ref& ref) {
        // A change in the client or the configuration builds a new MessageApi. The skipped set has
        // its own provider and so outlives such a rebuild; alerts already warned about stay quiet.
        return std::make_shared<MessageApi>(ref.watch(rest::qlHttpClientProvider),
                                            ref.watch(rest::qLDovrennaApiConfigProvider).baseUrl,
                                            ref.read(skippedAlertsProvider));
    },
    Lifetime::AutoDispose);

// Tests and records in one step, so a call uses up the key: ask only when the warning will be
// logged at once.
bool SkippedAlerts::firstTime(const QString& key)
{
    if (m_keys.contains(key))
        return false;
    m_keys.insert(key);
    return true;
}

MessageApi::MessageApi(std::shared_ptr<rest::QLHttpClient> client, QString baseUrl, std::shared_ptr<SkippedAlerts> skipped)
    : RemoteDataSource(std::move(client), std::move(baseUrl))
{
    // A null argument keeps the set made by the member's initializer, so m_skipped is never null
    // and getMessages uses it unchecked.
    if (skipped)
        m_skipped = std::move(skipped);
}

QCoro::Task<QList<MessageDetailModel>> MessageApi::getMessages(QString operation, qint64 time, QString attachmentType) const
{
    rest::RequestOptions call = options("GET", kMessages);
    call.query = {{u"operation"_s, operation}, {u"time"_s, QString::number(time)}, {u"attachmentType"_s, attachmentType}};
    rest::ListEntries list = co_await request().entries(std::move(call));
    AlertEntries read;
    // The size of the whole body decides, not the number of entries. The lambda takes the list
    // over and keeps it alive for the other thread, so `list` must not be used after the move.
    if (list.body.size() >= kOffThreadReadBytes) {
        auto readAll = [list = std::move(list)] { return readAlertEntries(list); };
        read = co_await offThread<AlertEntries>(std::move(readAll));
    } else {
        read = readAlertEntries(list);
    }
    // Warnings and keys run in parallel, one of each per skipped entry, so one index fits both.
    // Two bad entries with the same key in one answer give a single warning.
    for (qsizetype i = 0; i < read.warnings.size(); ++i) {
        if (m_skipped->firstTime(read.skippedKeys.at(i)))
            Log::w(kMessageApiTag, read.warnings.at(i));
    }
    co_return read.models;
}

AlertEntries readAlertEntries(const rest::ListEntries& list)
{
    // One unreadable alert must not hide the others: it is skipped with a warning naming it.
    AlertEntries read;
    read.models.reserve(list.entries.size());
    for (qsizetype index = 0; index < list.entries.size(); ++index) {
        // Parsed outside the try block so that the catch block can still look into `value` for an
        // id when the text was valid JSON but not a valid alert.
        const std::optional<json::Json> value = json::tryParse(list.entries[index]);
        try {
            // Thrown only to reach the catch block below, so that broken text and a failed record
            // read are reported the same way.
            if (!value)
                throw FormatException("The entry is not JSON text or nests too deeply");
            read.models.append(json::read<MessageDetailModel>(*value));
        } catch (const std::exception& error) {
            // For example, a bad entry at index 3 with the id "a7" gives "Skipped the unreadable
            // alert at index 3 (id a7): " and the error text, with "id a7" as its key.
            QString name = u"Skipped the unreadable alert at index "_s + QString::number(index);
            QString key;
            if (value && value->is_object()) {
                // Only a text id is used; a numeric or missing id leaves the key empty and leads
                // to the digest below.
                if (const auto id = value->find("id"); id != value->end() && id->is_string()) {
                    key = u"id "_s + QString::fromStdString(id->get<std::string>());
                    name += u" ("_s + key + u')';
                }
            }
            // The index would be a poor key, since an alert can move within the list between
            // polls. The digest stays the same while the entry's text does, and a changed text is
            // warned about again. The prefixes "id " and "text " keep the two kinds of key apart.
            if (key.isEmpty()) {
                const QByteArrayView entry = list.entries[index];
                key = u"text "_s + QString::fromLatin1(QCryptographicHash::hash(entry, QCryptographicHash::Sha256).toHex());
            }
            read.warnings.append(name + u": "_s + QString::fromUtf8(error.what()));
            read.skippedKeys.append(key);
        }
    }
    return read;
}

QCoro::Task<MessageDetailModel> MessageApi::getMessageDetail(QString id) const
{
    const QString path = rest::QLApiRequest::segment(kMessages, id);
    co_return co_await fetch<MessageDetailModel>(options("GET", path));
}

QCoro::Task<MarkMessageModel> MessageApi::markMessage(QString id, QString operation) const
{
    rest::RequestOptions call = options("PATCH", rest::QLApiRequest::segment(kMessages, id));
    call.query = {{u"operation"_s, operation}};
    co_return co_await fetch<MarkMessageModel>(std::move(call));
}

QCoro::Task<QString> MessageApi::selectPollingResponse(QString id, json::Json body) const
{
    // The suffix is added after segment() has encoded the id, so its slash remains a path
    // separator.
    rest::RequestOptions call = options("POST", rest::QLApiRequest::segment(kMessages, id) + u"/surveys"_s);
    call.body = rest::RequestBody::fromJson(std::move(body));
    co_return co_await request().text(std::move(call));
}

QCoro::Task<IncidentDetailModel> MessageApi::getIncidentDetail(QString id) const
{
    const QString path = rest::QLApiRequest::segment(u"/incidents"_s, id);
    co_return co_await fetch<IncidentDetailModel>(options("GET", path));
}

QCoro::Task<QString> MessageApi::sendMessage(MemberMessageModel message) const
{
    rest::RequestOptions call = options("POST", kMessages);
    call.body = rest::RequestBody::fromJson(message.toJson());
    co_return co_await request().text(std::move(call));
}

QCoro::Task<QString> MessageApi::replyMessage(QString id, json::Json body) const
{
    // Uses the same path as getMessageDetail and markMessage; the HTTP method alone tells the
    // three apart.
    rest::RequestOptions call = options("POST", rest::QLApiRequest::segment(kMessages, id));
    call.body = rest::RequestBody::fromJson(std::move(body));
    co_return co_await request().text(std::move(call));
}

} // namespace ql::data
