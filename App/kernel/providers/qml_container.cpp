/*
 * Keeps one process-wide container pointer, which it never deletes.
 */
#include "kernel/providers/qml_container.h"

namespace ql {

namespace {
// Returns a reference so the setter can assign through it.
ProviderContainer*& slot()
{
    static ProviderContainer* current = nullptr;
    return current;
}
} // namespace

void setQmlContainer(ProviderContainer* container)
{
    slot() = container;
}

ProviderContainer* qmlContainer()
{
    return slot();
}

} // namespace ql
