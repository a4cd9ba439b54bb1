/*
 * Gives the remote data sources tolerant list reading and optional request headers. readEntries
 * must run before the whole record is read, as takeEntries and fetchEntryByEntry do, because it
 * changes the answer that T::fromJson then sees.
 */
#include "data/datasources/remote/remote_data_source.h"

#include "ql_logging/log.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace ql::data {

bool readEntries(json::Json& answer, const EntryList& list, const std::function<void(const json::Json&)>& read)
{
    if (!answer.is_object())
        return false;
    const auto member = answer.find(list.key);
    if (member == answer.end() || !member->is_array())
        return false;
    // The entries are read in place, so the list is emptied only after the loop. The record's own
    // reader then meets an empty list and cannot fail on an entry skipped here.
    for (std::size_t index = 0; index < member->size(); ++index) {
        const json::Json& entry = (*member)[index];
        try {
            read(entry);
        } catch (const std::exception& error) {
            QString name = u"Skipped the unreadable "_s + list.kind + u" at index "_s + QString::number(index);
            if (entry.is_object()) {
                // An id that is neither text nor a number is left out, and the warning names the
                // index alone.
                const auto id = entry.find(list.idKey);
                if (id != entry.end() && id->is_string())
                    name += u" (id "_s + QString::fromStdString(id->get<std::string>()) + u')';
                else if (id != entry.end() && id->is_number())
                    name += u" (id "_s + QString::fromStdString(id->dump()) + u')';
            }
            Log::w(list.tag, name + u": "_s + QString::fromUtf8(error.what()));
        }
    }
    *member = json::Json::array();
    return true;
}

void RemoteDataSource::addHeader(rest::RequestOptions& options, const QByteArray& name, const std::optional<QString>& value)
{
    if (!value)
        return;
    // The network stack drops a header whose value is a null array: keep an empty one non-null.
    QByteArray bytes = value->toUtf8();
    if (bytes.isNull())
        bytes = QByteArray("");
    options.setHeader(name, bytes);
}

} // namespace ql::data
