#include "ui/mobile/home/home_notifier.h"

namespace ql::home {

QCoro::Task<void> HomeNotifier::updateProperties()
{
    co_return;
}

const Provider<std::shared_ptr<HomeNotifier>> homeNotifierProvider(
    "homeNotifierProvider", [](Ref& ref) { return std::make_shared<HomeNotifier>(ref); });

} // namespace ql::home
