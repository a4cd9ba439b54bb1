#pragma once

#include <functional>

class QNetworkAccessManager;
class QObject;

namespace ql::net {

/// What must be ready before the program's first connection (the bundled root certificate, which loads
/// the TLS library): run once, when the first network access manager is made. Set after that, it runs at
/// once. A later step replaces one that has not run.
void setFirstConnectionStep(std::function<void()> step);

/// Runs the first-connection step if it has not run yet. Every maker of a network access manager calls it
/// first; safe from any thread.
void beforeFirstConnection();

/// A network access manager, after the first-connection step.
QNetworkAccessManager* newNetworkAccessManager(QObject* parent = nullptr);

} // namespace ql::net
