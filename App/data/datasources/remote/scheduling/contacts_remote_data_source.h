#pragma once

#include "data/datasources/remote/remote_data_source.h"
#include "data/models/scheduling/scheduling_models.h"

namespace ql::data::scheduling {

/// The contact search of the replacement picker.
class ContactsRemoteDataSource : public RemoteDataSource {
public:
    using RemoteDataSource::RemoteDataSource;

    /// GET "/contacts" with "quickSearchName" (empty for all) and "pageNo".
    QCoro::Task<SearchedContactData> getContacts(QString quickSearchName, QString pageNo) const;
};

inline const Provider<std::shared_ptr<ContactsRemoteDataSource>> contactsRemoteDataSourceProvider =
    remoteDataSourceProvider<ContactsRemoteDataSource>("contactsRemoteDataSourceProvider");

} // namespace ql::data::scheduling
