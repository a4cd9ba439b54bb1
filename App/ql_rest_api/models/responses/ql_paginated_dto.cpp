/*
 * Splits one page of a paged list into its counters and its raw JSON elements. The header's
 * template reads the counters first and then passes each element to the caller's reader, so a bad
 * counter fails before any element is read.
 */
#include "ql_rest_api/models/responses/ql_paginated_dto.h"

#include "kernel/json/record_impl.h"

namespace ql::rest {

QL_RECORD_DEFINE(QLPageCounts, required("pageNumber", &QLPageCounts::pageNumber), required("pageSize", &QLPageCounts::pageSize),
                 required("totalElements", &QLPageCounts::totalElements), required("totalPages", &QLPageCounts::totalPages));

QList<json::Json> detail::pageContent(const json::Json& page)
{
    const json::Where where {"QLPaginatedDto", "content"};
    const auto it = page.find("content");
    if (it == page.end() || it->is_null())
        return {};
    if (!it->is_array())
        json::throwWrongType(where, "array", *it);
    QList<json::Json> elements;
    qsizetype i = 0;
    for (const json::Json& element : *it) {
        // The index goes into the error, so a text in third place is reported for position 2.
        if (!element.is_object())
            json::throwWrongType(where.at(i), "object", element);
        elements.append(element);
        ++i;
    }
    return elements;
}

} // namespace ql::rest
