/*
 * Builds the query-only address that carries an organisation code, encoded so that "a&b" stays one
 * parameter: "?companycode=a%26b".
 */
#include "core/device_management/device_management_string_extensions.h"

#include "kernel/net/percent_encoding.h"

using namespace Qt::StringLiterals;

namespace ql::DeviceManagementStringExtensions {

QString toCompanyCodeUri(const QString& code)
{
    return u"?"_s + QString::fromLatin1(net::encodeQuery({{u"companycode"_s, code}}));
}

} // namespace ql::DeviceManagementStringExtensions
