#pragma once

// Server and app records: plain structs whose members are listed once, in a .cpp, with
// QL_RECORD_DEFINE (kernel/json/record_impl.h). That gives every record
//  - fromJson(json): a strict reader. It fails as a whole (ql::TypeError naming the record and the key)
//    on a missing or null required member or a wrong JSON type; unknown keys are ignored;
//  - toJson(): every member under its key in field order, an absent value as null (or left out when
//    the member says .omitWhenAbsent());
//  - ==, qHash(): field by field in order, lists element by element;
//  - toString(): "Type(field: value, …)" with secret members masked.
//
// Header:
//     struct QLTokenDto {
//         QDateTime grantDate;
//         QDateTime expireDate;
//         QString value;
//         QL_RECORD(QLTokenDto);
//     };
//
// Source (inside the record's namespace):
//     QL_RECORD_DEFINE(QLTokenDto,
//         required("grantDate", &QLTokenDto::grantDate).via(QLDateTimeSerializerFromString {}),
//         required("expireDate", &QLTokenDto::expireDate).via(QLDateTimeSerializerFromString {}),
//         required("value", &QLTokenDto::value).secret());
//
// Member types: bool, signed integers (qint64), double, ql::json::Number, QString, QDateTime (ISO 8601
// text unless a converter is named), enumerations with a wire-text table (kernel/json/enum_table.h),
// other records, QList<…>, ql::json::OrderedSet<…>, QMap<QString, …>, std::optional<…> of these.
// Lists, sets and maps are implicitly shared: a copy of a record shares them, and a const record hands
// them out read-only.

#include "kernel/json/json.h"
#include "kernel/json/number.h"
#include "kernel/json/ordered_set.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <cstddef>
#include <optional>

/// Declares the operations of a record inside its struct. Use it once, last, followed by a semicolon.
#define QL_RECORD(Type)                                                                                                          \
    friend bool operator==(const Type& a, const Type& b)                                                                         \
    {                                                                                                                            \
        return a.equals(b);                                                                                                      \
    }                                                                                                                            \
    friend size_t qHash(const Type& record, size_t seed = 0)                                                                     \
    {                                                                                                                            \
        return record.hashValue(seed);                                                                                           \
    }                                                                                                                            \
    static Type fromJson(const ::ql::json::Json& json);                                                                          \
    ::ql::json::Json toJson() const;                                                                                             \
    QString toString() const;                                                                                                    \
    bool equals(const Type& other) const;                                                                                        \
    size_t hashValue(size_t seed) const
