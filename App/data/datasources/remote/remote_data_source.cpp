#include "data/datasources/remote/remote_data_source.h"

namespace ql::data {

void RemoteDataSource::addHeader(rest::RequestOptions& options, const QByteArray& name,
                                 const std::optional<QString>& value)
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
