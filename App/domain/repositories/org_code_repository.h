#pragma once

#include "ql_rest_api/models/responses/ql_authorization_dto.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace ql::data {

/// Resolves an organisation code.
class OrgCodeRepository {
public:
    virtual ~OrgCodeRepository() = default;

    /// The organisation behind `code`; on success the session's device region follows the reply's
    /// region and the code is kept under "org_code". A failed lookup changes nothing.
    virtual QCoro::Task<rest::QLCompanyCodeDto> getCompanyInfo(QString code) = 0;
};

} // namespace ql::data
