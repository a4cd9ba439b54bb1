#include "core/app_flavor.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace ql {

QString name(AppFlavor flavor)
{
    switch (flavor) {
    case AppFlavor::prod:
        return u"prod"_s;
    case AppFlavor::dev:
        return u"dev"_s;
    }
    return {};
}

QString toString(AppFlavor flavor)
{
    return u"AppFlavor."_s + name(flavor);
}

AppFlavor buildFlavor()
{
    // No flavour is taken from the environment: the flavour is a build-time choice.
    qDebug().noquote() << u"appFlavorFromEnvironmentVariable=null"_s;
    return AppFlavor::prod;
}

const Provider<AppFlavor> flavorProvider("flavorProvider", [](Ref&) { return buildFlavor(); });

} // namespace ql
