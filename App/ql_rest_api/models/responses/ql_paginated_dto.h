#pragma once

#include "kernel/json/json.h"
#include "kernel/json/record.h"

#include <QList>
#include <QString>

#include <functional>

namespace ql::rest {

/// The counters of a page of a paged server list, read with the record mechanism.
struct QLPageCounts {
    qint64 pageNumber = 0;
    qint64 pageSize = 0;
    qint64 totalElements = 0;
    qint64 totalPages = 0;
    QL_RECORD(QLPageCounts);
};

namespace detail {
/// Reads "content" with the element reader: absent or null gives an empty list; otherwise an array
/// of objects, or ql::TypeError. The element reader's own failures pass through.
QList<json::Json> pageContent(const json::Json& page);
} // namespace detail

/// One page of a paged server list (reader only). The caller hands the element reader to fromJson.
template<typename T>
struct QLPaginatedDto {
    QList<T> content;
    qint64 pageNumber = 0;
    qint64 pageSize = 0;
    qint64 totalElements = 0;
    qint64 totalPages = 0;

    static QLPaginatedDto fromJson(const json::Json& json, const std::function<T(const json::Json&)>& readElement)
    {
        const QLPageCounts counts = QLPageCounts::fromJson(json);
        QLPaginatedDto page {{}, counts.pageNumber, counts.pageSize, counts.totalElements, counts.totalPages};
        for (const json::Json& element : detail::pageContent(json))
            page.content.append(readElement(element));
        return page;
    }

    friend bool operator==(const QLPaginatedDto& a, const QLPaginatedDto& b)
    {
        return a.content == b.content && a.pageNumber == b.pageNumber && a.pageSize == b.pageSize
               && a.totalElements == b.totalElements && a.totalPages == b.totalPages;
    }

    QString toString() const
    {
        QString items;
        for (const T& element : content)
            items += (items.isEmpty() ? QString() : QStringLiteral(", ")) + element.toString();
        return QStringLiteral("QLPaginatedDto(content: [%1], pageNumber: %2, pageSize: %3, totalElements: %4, "
                              "totalPages: %5)")
            .arg(items)
            .arg(pageNumber)
            .arg(pageSize)
            .arg(totalElements)
            .arg(totalPages);
    }
};

template<typename T>
size_t qHash(const QLPaginatedDto<T>& page, size_t seed = 0)
{
    seed = qHashRange(page.content.cbegin(), page.content.cend(), seed);
    return qHashMulti(seed, page.pageNumber, page.pageSize, page.totalElements, page.totalPages);
}

} // namespace ql::rest
