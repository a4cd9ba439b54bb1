/*
 * Turns a coordinate pair into a web map link by setting one query parameter on a configured base
 * address, whose other parameters are kept.
 */
#include "ui/mobile/alert/components/map_search.h"

#include "kernel/hosts_config.h"

#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace ql::alerts {

QString mapSearchAddress(double latitude, double longitude)
{
    const QString base = HostsConfig::instance().text({u"webMapSearch"_s});
    if (base.isEmpty())
        return {};
    QUrl url(base);
    QUrlQuery query(url);
    // A "q" already in the configured address would otherwise stay beside the new one.
    query.removeAllQueryItems(u"q"_s);
    query.addQueryItem(u"q"_s, QString::number(latitude, 'g', QLocale::FloatingPointShortest) + u','
                                   + QString::number(longitude, 'g', QLocale::FloatingPointShortest));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace ql::alerts
