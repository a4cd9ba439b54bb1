#include "platform/secure_store/secret_service_warm_up.h"

#include "kernel/async/off_thread.h"

#include <dlfcn.h>

#include <atomic>

namespace ql {

namespace {

std::atomic_bool g_finished {false};

// libsecret's and GLib's own declarations, as their headers give them: the keychain loads libsecret at
// its first job, and so does this, from the same file.
constexpr int kSecretBackendOpenSession = 1 << 1;
using AsyncReady = void (*)(void* source, void* result, void* data);
using BackendGet = void (*)(int flags, void* cancellable, AsyncReady ready, void* data);
using BackendGetFinish = void* (*)(void* result, void** error);
using ContextNew = void* (*)();
using ContextPush = void (*)(void* context);
using ContextIteration = int (*)(void* context, int mayBlock);
using ErrorFree = void (*)(void* error);

struct Outcome {
    BackendGetFinish finish = nullptr;
    void* backend = nullptr;
    void* error = nullptr;
    bool done = false;
};

void backendReady(void*, void* result, void* data)
{
    auto* outcome = static_cast<Outcome*>(data);
    outcome->backend = outcome->finish(result, &outcome->error);
    outcome->done = true;
}

// The password calls of libsecret (the keychain's) share one backend per process, made with its session at
// the first call. It is made here instead, on this thread's own main context, as libsecret's blocking
// calls make it; the thread then stays and runs that context, where the backend's proxy hears the
// service's signals (its owner on the bus, its collections).
void openSecretBackend()
{
    void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        g_finished = true;
        return;
    }
    const auto get = reinterpret_cast<BackendGet>(dlsym(library, "secret_backend_get"));
    const auto finish = reinterpret_cast<BackendGetFinish>(dlsym(library, "secret_backend_get_finish"));
    const auto contextNew = reinterpret_cast<ContextNew>(dlsym(library, "g_main_context_new"));
    const auto push = reinterpret_cast<ContextPush>(dlsym(library, "g_main_context_push_thread_default"));
    const auto iterate = reinterpret_cast<ContextIteration>(dlsym(library, "g_main_context_iteration"));
    const auto freeError = reinterpret_cast<ErrorFree>(dlsym(library, "g_error_free"));
    if (!get || !finish || !contextNew || !push || !iterate || !freeError) {
        g_finished = true;
        return;
    }
    void* context = contextNew();
    push(context);
    Outcome outcome;
    outcome.finish = finish;
    get(kSecretBackendOpenSession, nullptr, &backendReady, &outcome);
    while (!outcome.done)
        iterate(context, 1);
    g_finished = true;
    if (outcome.error) {
        // Nothing was made: the keychain's first job tries again and reports what it finds.
        freeError(outcome.error);
        return;
    }
    // The backend (this reference stays) and the library are the keychain's from now on.
    for (;;)
        iterate(context, 1);
}

} // namespace

void warmUpSecretService()
{
    static std::atomic_bool started {false};
    if (started.exchange(true))
        return;
    // It may wait on the bus for as long as the bus takes.
    startDetached(&openSecretBackend);
}

bool secretServiceWarmUpFinished()
{
    return g_finished;
}

} // namespace ql
