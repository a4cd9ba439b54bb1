#pragma once

#include "kernel/providers/provider.h"
#include "ql_rest_api/models/responses/ql_authorization_dto.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::data {

/// Resolves an organisation code.
class OrgCodeRepository {
public:
    /// The key under which the last organisation code is kept in the session's key-value storage.
    static QString orgCodeKey() { return QStringLiteral("org_code"); }

    virtual ~OrgCodeRepository() = default;

    /// The organisation behind `code`; on success the session's device region follows the reply's
    /// region and the code is kept under "org_code". A failed lookup changes nothing.
    virtual QCoro::Task<rest::QLCompanyCodeDto> getCompanyInfo(QString code) = 0;
};

/// The one organisation-code repository of the run.
extern const Provider<std::shared_ptr<OrgCodeRepository>> orgCodeRepositoryProvider;

} // namespace ql::data
