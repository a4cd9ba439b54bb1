#pragma once

#include "kernel/providers/provider.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/api/ql_api_request.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_rest_api/ql_dovrenna_api_config.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ql::data {

/// The header that names the calling product ("QLX" on travel requests, "Kestrava" on the country
/// reports).
inline constexpr char kSourceSystemIdHeader[] = "X-QL-Source-System-Id";

/// A list member of an answer whose entries are read one by one: `key` holds the list, `idKey` the
/// member that names an entry in the warning of a skipped one, `kind` what an entry is ("calendar").
/// The warning goes under `tag`.
struct EntryList {
    const char* key;
    const char* idKey;
    QString kind;
    QString tag;
};

/// Reads each entry of the list under `list.key` on its own with `read`, then leaves an empty list in
/// its place: an entry that fails is skipped with one warning naming its index and id ("Skipped the
/// unreadable <kind> at index N (id X): …"), the others are kept. False, with `answer` untouched, when
/// the member is absent or not a list (the record's own reader then decides).
bool readEntries(json::Json& answer, const EntryList& list, const std::function<void(const json::Json&)>& read);

/// The entries of `list` read as `Entry` by readEntries; none when the member is absent or not a list.
template<typename Entry>
std::optional<QList<Entry>> takeEntries(json::Json& answer, const EntryList& list)
{
    QList<Entry> entries;
    if (!readEntries(answer, list, [&entries](const json::Json& entry) { entries.append(Entry::fromJson(entry)); }))
        return std::nullopt;
    return entries;
}

/// What the data layer's remote data sources share: the member API's shared HTTP client and base
/// address, and the reading of a JSON-object answer into a record. Failures (the HTTP client's, or the
/// reader's type and format errors) reach the caller unchanged.
class RemoteDataSource {
public:
    RemoteDataSource(std::shared_ptr<rest::QLHttpClient> client, QString baseUrl)
        : m_request(std::move(client), std::move(baseUrl))
    {
    }

    const QString& baseUrl() const { return m_request.baseUrl(); }

protected:
    rest::RequestOptions options(QByteArray method, QString path) const
    {
        return m_request.options(std::move(method), std::move(path));
    }

    /// Sends and reads the answer, which must be a JSON object, as `T`.
    template<typename T>
    QCoro::Task<T> fetch(rest::RequestOptions options) const
    {
        co_return T::fromJson(co_await m_request.object(std::move(options)));
    }

    /// Sends and reads the answer as `fetch` does, but the list `list` is read entry by entry (takeEntries)
    /// into `member`: one unreadable entry never fails the answer. Needs nlohmann/json.hpp where used.
    template<typename T, typename Entry, typename Member>
    QCoro::Task<T> fetchEntryByEntry(rest::RequestOptions options, Member T::*member, EntryList list) const
    {
        json::Json answer = co_await m_request.object(std::move(options));
        std::optional<QList<Entry>> entries = takeEntries<Entry>(answer, list);
        T record = T::fromJson(answer);
        if (entries)
            record.*member = std::move(*entries);
        co_return record;
    }

    /// Adds a header when there is a value; an empty text is sent as an empty header.
    static void addHeader(rest::RequestOptions& options, const QByteArray& name, const std::optional<QString>& value);

    /// The request steps (lists, text and byte answers).
    const rest::QLApiRequest& request() const { return m_request; }

private:
    rest::QLApiRequest m_request;
};

/// Whether a data source's provider is rebuilt when the HTTP client provider changes too.
enum class ClientUse { read, watch };

/// A data source of type `T` (constructed from the client and the base address) over the HTTP client,
/// read once (or watched), and the watched API configuration's base address.
template<typename T>
std::shared_ptr<T> makeRemoteDataSource(Ref& ref, ClientUse client)
{
    return std::make_shared<T>(client == ClientUse::watch ? ref.watch(rest::qlHttpClientProvider)
                                                          : ref.read(rest::qlHttpClientProvider),
                               ref.watch(rest::qLDovrennaApiConfigProvider).baseUrl);
}

/// The provider of a data source of type `T`: a new base address builds a new data source; disposed
/// when nothing uses it.
template<typename T>
Provider<std::shared_ptr<T>> remoteDataSourceProvider(std::string name, ClientUse client = ClientUse::read)
{
    return Provider<std::shared_ptr<T>>(
        std::move(name), [client](Ref& ref) { return makeRemoteDataSource<T>(ref, client); }, Lifetime::AutoDispose);
}

/// The same as a family keyed by `Arg`: the key tells the members apart and does not reach the data
/// source.
template<typename T, typename Arg>
ProviderFamily<std::shared_ptr<T>, Arg> remoteDataSourceFamily(std::string name, ClientUse client = ClientUse::read)
{
    return ProviderFamily<std::shared_ptr<T>, Arg>(
        std::move(name), [client](Ref& ref, const Arg&) { return makeRemoteDataSource<T>(ref, client); }, Lifetime::AutoDispose);
}

} // namespace ql::data
