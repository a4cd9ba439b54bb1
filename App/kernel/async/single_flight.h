#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace ql {

/// Joins concurrent requests for the same work: while one run is pending, further callers await its
/// outcome (the value, or the failure, reaches every awaiter). Once it completes, the next call starts
/// a fresh run. T may be void.
template<typename T>
class SingleFlight {
public:
    using Start = std::function<QCoro::Task<T>()>;

    SingleFlight() = default;
    SingleFlight(const SingleFlight&) = delete;
    SingleFlight& operator=(const SingleFlight&) = delete;

    /// Awaits the pending run, or starts one with `start` when none is pending.
    QCoro::Task<T> run(Start start)
    {
        std::shared_ptr<Flight> flight = m_slot->current;
        if (!flight) {
            flight = std::make_shared<Flight>();
            m_slot->current = flight;
            drive(m_slot, flight, std::move(start));
        }
        co_return co_await Awaiter {flight.get()};
    }

    /// Whether a run is pending.
    bool isRunning() const { return m_slot->current != nullptr; }

private:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct Flight {
        std::optional<std::variant<Value, std::exception_ptr>> outcome;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Slot {
        std::shared_ptr<Flight> current;
    };

    // Holds a plain pointer (the caller's frame keeps the flight alive): GCC 12 destroys a
    // brace-initialised co_await operand twice, which a shared_ptr member would not survive.
    struct Awaiter {
        Flight* flight;

        bool await_ready() const noexcept { return flight->outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) { flight->waiters.push_back(waiter); }
        T await_resume() const
        {
            if (auto* failure = std::get_if<std::exception_ptr>(&*flight->outcome))
                std::rethrow_exception(*failure);
            if constexpr (!std::is_void_v<T>)
                return std::get<Value>(*flight->outcome);
        }
    };

    // Runs the work and wakes the awaiters; owns its frame (the returned task is dropped).
    static QCoro::Task<void> drive(std::weak_ptr<Slot> slot, std::shared_ptr<Flight> flight, Start start)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await start();
                flight->outcome.emplace(std::in_place_index<0>, Value {});
            } else {
                flight->outcome.emplace(std::in_place_index<0>, co_await start());
            }
        } catch (...) {
            flight->outcome.emplace(std::in_place_index<1>, std::current_exception());
        }
        // Cleared before waking anyone, so an awaiter that calls run() again starts a fresh run.
        if (auto owner = slot.lock(); owner && owner->current == flight)
            owner->current.reset();
        for (auto waiter : std::exchange(flight->waiters, {}))
            waiter.resume();
    }

    std::shared_ptr<Slot> m_slot = std::make_shared<Slot>();
};

} // namespace ql
