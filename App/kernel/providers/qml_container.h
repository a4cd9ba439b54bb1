#pragma once

namespace ql {

class ProviderContainer;

/// The container that view states made by QML (pages and their parts) read their providers from. The
/// app shell installs its root container once built; QML tests install their own. Null before that.
void setQmlContainer(ProviderContainer* container);
ProviderContainer* qmlContainer();

} // namespace ql
