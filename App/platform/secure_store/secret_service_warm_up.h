#pragma once

namespace ql {

/// Connects the program to the Secret Service on a thread of its own, ahead of the keychain's first job:
/// loads libsecret and makes the backend that its password calls share (the service's proxy and a session,
/// key exchange included), which that job otherwise makes on the UI thread while the daemon answers. The
/// thread stays to run the proxy's main context. Reads and writes no entry; a missing bus, service or
/// library is left for the keychain's own jobs to report. Later calls do nothing.
void warmUpSecretService();

/// Whether the warm-up has ended (the backend made, or given up); false before it starts.
bool secretServiceWarmUpFinished();

} // namespace ql
