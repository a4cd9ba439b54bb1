#pragma once

#include <QString>

namespace ql::DeviceManagementStringExtensions {

/// The organisation code as the address "?companycode=<code>", the code percent-encoded; the route
/// to organisation-code entry takes it as its extra.
QString toCompanyCodeUri(const QString& code);

} // namespace ql::DeviceManagementStringExtensions
