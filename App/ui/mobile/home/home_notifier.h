#pragma once

#include "kernel/providers/provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::home {

/// The home page's properties. Fetching them (the organisation settings among them) arrives with the
/// home page; until then an update changes nothing.
class HomeNotifier {
public:
    explicit HomeNotifier(Ref ref) : m_ref(std::move(ref)) {}
    QCoro::Task<void> updateProperties();

private:
    Ref m_ref;
};

extern const Provider<std::shared_ptr<HomeNotifier>> homeNotifierProvider;

} // namespace ql::home
