/*
 * Converts one country between its JSON object and the plain value, strictly on the way in: a
 * missing or non-text member ends in a TypeError that names it, so no half-filled country is
 * returned.
 */
#include "core/http_client/country_model.h"

#include "kernel/errors.h"

#include <nlohmann/json.hpp>

namespace ql {
namespace {

QString requiredText(const json::Json& json, const char* key)
{
    const auto member = json.find(key);
    if (member == json.end())
        throw TypeError(std::string("CountryModel.") + key + ": required value is missing");
    if (!member->is_string())
        throw TypeError(std::string("CountryModel.") + key + ": expected string, got " + json::typeName(*member));
    return QString::fromStdString(member->get<std::string>());
}

} // namespace

CountryModel CountryModel::fromJson(const json::Json& json)
{
    if (!json.is_object())
        throw TypeError(std::string("CountryModel: expected object, got ") + json::typeName(json));
    // The values fill the fields by position, so their order must follow the declaration: name,
    // native, code, phone. The first bad member in this order is the one reported.
    return CountryModel {requiredText(json, "name"), requiredText(json, "native"), requiredText(json, "code"),
                         requiredText(json, "phone")};
}

json::Json CountryModel::toJson() const
{
    return json::Json {{"name", name.toStdString()},
                       {"native", native.toStdString()},
                       {"code", code.toStdString()},
                       {"phone", phone.toStdString()}};
}

} // namespace ql
