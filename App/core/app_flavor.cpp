#include "core/app_flavor.h"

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

} // namespace ql
