#pragma once

// The organisation's service providers, with the groups of message categories a member's new message
// can name. Every member is optional.

#include "kernel/json/record.h"

namespace ql::data {

/// A message category.
struct CategoryModel {
    std::optional<QString> id;
    std::optional<QString> name;
    QL_RECORD(CategoryModel);
};

/// A group of categories, in server order.
struct CategoryGroupModel {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QList<CategoryModel>> categories;
    QL_RECORD(CategoryGroupModel);
};

/// A service provider to which the member can send a report.
struct ServiceProviderModel {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QList<CategoryGroupModel>> categoryGroups;
    QL_RECORD(ServiceProviderModel);
};

} // namespace ql::data
