/*
 * Keeps the sinks in one function-local state and fans each entry out to them. A logging call
 * copies the sink list, which throws if initialize has not run, then masks the message and the
 * error text once, and last calls the matching method of each sink in order.
 */
#include "ql_logging/ql_logger.h"

#include "ql_logging/log_redactor.h"

using namespace Qt::StringLiterals;

namespace ql {
namespace {

struct State {
    bool initialized = false;
    QLLogger::Sinks sinks;
    int messageStackTraceBeginIndex = 2;
};

State& state()
{
    static State s;
    return s;
}

// A copy of the list, so that a sink that logs while it is being called cannot invalidate the loop.
QLLogger::Sinks checkedSinks()
{
    if (!state().initialized)
        throw QLLoggerNotInitializedException();
    return state().sinks;
}

// Turns a caught exception into masked text, since an exception's description can quote a secret
// as easily as a message can. A null pointer gives nullopt, which tells the sinks that the entry
// has no error.
std::optional<QString> thrownText(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    return LogRedactor::instance().redact(QString::fromStdString(describe(error)));
}

QString redacted(const QString& message)
{
    return LogRedactor::instance().redact(message);
}

} // namespace

void QLLogger::initialize(Sinks sinks, int messageStackTraceBeginIndex)
{
    if (state().initialized) {
        // The facade is already initialised here, so w finds the first sinks and does not throw;
        // the newly passed sinks are dropped on return.
        w(u"Tried to initialize QLLogger after it has already been initialized."_s);
        return;
    }
    state().sinks = std::move(sinks);
    state().messageStackTraceBeginIndex = messageStackTraceBeginIndex;
    state().initialized = true;
}

bool QLLogger::isInitialized()
{
    return state().initialized;
}

void QLLogger::t(const QString& message)
{
    // The copied shared pointers also keep the sinks alive until the loop ends, even if the state
    // is reset meanwhile.
    const auto sinks = checkedSinks();
    const QString line = redacted(message);
    for (const auto& sink : sinks)
        sink->trace(line);
}

void QLLogger::d(const QString& message)
{
    const auto sinks = checkedSinks();
    const QString line = redacted(message);
    for (const auto& sink : sinks)
        sink->debug(line);
}

void QLLogger::i(const QString& message)
{
    const auto sinks = checkedSinks();
    const QString line = redacted(message);
    for (const auto& sink : sinks)
        sink->info(line);
}

void QLLogger::w(const QString& message, std::exception_ptr error)
{
    const auto sinks = checkedSinks();
    const QString line = redacted(message);
    const auto text = thrownText(error);
    for (const auto& sink : sinks)
        sink->warning(line, text);
}

void QLLogger::e(const QString& message, std::exception_ptr error)
{
    const auto sinks = checkedSinks();
    const QString line = redacted(message);
    const auto text = thrownText(error);
    for (const auto& sink : sinks)
        sink->error(line, text);
}

void QLLogger::f(const QString& message)
{
    const auto sinks = checkedSinks();
    const QString line = redacted(message);
    for (const auto& sink : sinks)
        sink->fatal(line);
}

void QLLogger::refused(const QString& message)
{
    const auto sinks = checkedSinks();
    const QString line = redacted(message);
    for (const auto& sink : sinks)
        sink->refused(line);
}

void QLLogger::resetForTesting()
{
    // Assigning a fresh State drops the facade's references to its sinks and makes the next
    // initialize count as a first call.
    state() = State {};
}

} // namespace ql
