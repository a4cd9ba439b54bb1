/*
 * Maps a three-level tree to JSON: providers hold category groups, which hold categories. A list
 * can be absent at either level, which is distinct from present but empty, so test it before
 * iterating.
 */
#include "data/models/service_provider_model.h"

#include "kernel/json/record_impl.h"

namespace ql::data {

QL_RECORD_DEFINE(CategoryModel, optional("id", &CategoryModel::id), optional("name", &CategoryModel::name));

QL_RECORD_DEFINE(CategoryGroupModel, optional("id", &CategoryGroupModel::id), optional("name", &CategoryGroupModel::name),
                 optional("categories", &CategoryGroupModel::categories));

QL_RECORD_DEFINE(ServiceProviderModel, optional("id", &ServiceProviderModel::id), optional("name", &ServiceProviderModel::name),
                 optional("categoryGroups", &ServiceProviderModel::categoryGroups));

} // namespace ql::data
