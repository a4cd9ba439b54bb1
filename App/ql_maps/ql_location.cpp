/*
 * Maps the address components of one geocoding result to the optional fields of a place. One table
 * pairs each component type with a member pointer and a printed name, and both the parser and
 * toString walk it, so its order is also the print order. Malformed structure throws, while a type
 * that does not occur leaves its field empty.
 */
#include "ql_maps/ql_location.h"

#include "kernel/errors.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <array>

using namespace Qt::StringLiterals;

namespace ql::maps {

namespace {

struct Field {
    const char* type;
    std::optional<QString> QLLocation::*member;
    const char* name;
};

// A new field needs a row here and a larger array size; without a row it would be neither parsed
// nor printed.
constexpr std::array<Field, 7> kFields {{
    {"locality", &QLLocation::locality, "locality"},
    {"neighborhood", &QLLocation::neighborhood, "neighborhood"},
    {"sublocality_level_1", &QLLocation::sublocalityLevel1, "sublocalityLevel1"},
    {"administrative_area_level_1", &QLLocation::administrativeAreaLevel1, "administrativeAreaLevel1"},
    {"administrative_area_level_2", &QLLocation::administrativeAreaLevel2, "administrativeAreaLevel2"},
    {"country", &QLLocation::country, "country"},
    {"postal_code", &QLLocation::postalCode, "postalCode"},
}};

} // namespace

QLLocation QLLocation::fromGoogleResultsJson(const json::Json& result)
{
    if (!result.is_object())
        throw TypeError("A geocoding result is not an object");
    const auto components = result.find("address_components");
    if (components == result.end() || !components->is_array())
        throw TypeError("The result's address_components is not a list");
    QLLocation location;
    for (const json::Json& component : *components) {
        if (!component.is_object() || !component.contains("types") || !component["types"].is_array())
            throw TypeError("An address component has no list of types");
        const json::Json& types = component["types"];
        for (const Field& field : kFields) {
            // The first match wins, so a second "locality" component changes nothing. One
            // component can still fill several fields if it lists several of the types.
            if (location.*field.member)
                continue;
            const bool hasType = std::any_of(types.begin(), types.end(), [&field](const json::Json& type) {
                return type.is_string() && type.get<std::string>() == field.type;
            });
            if (!hasType)
                continue;
            // The name is demanded only from a component that is about to fill a field; others may
            // lack it.
            const auto name = component.find("long_name");
            if (name == component.end() || !name->is_string())
                throw TypeError("An address component has no long_name text");
            location.*field.member = QString::fromStdString(name->get<std::string>());
        }
    }
    return location;
}

QString QLLocation::toString() const
{
    QStringList parts;
    for (const Field& field : kFields) {
        const auto& value = this->*field.member;
        parts.append(QString::fromLatin1(field.name) + u": "_s + (value ? *value : u"null"_s));
    }
    return u"QLLocation("_s + parts.join(u", "_s) + u')';
}

} // namespace ql::maps
