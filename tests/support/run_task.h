#pragma once

#include "api/api_exception.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <variant>

// Runs a coroutine to its end on a nested event loop and keeps either its
// value or the ApiException it threw.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::optional<zorvik::ApiException> error;
    std::optional<zorvik::TransportError> transport;
};

// Exceptions are caught inside a coroutine: QCoro::waitFor itself would
// never return from a task that throws.
template <typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> out;
    try {
        out.value = co_await std::move(task);
    } catch (const zorvik::ApiException &e) {
        out.error = e;
    } catch (const zorvik::TransportError &e) {
        out.transport = e;
    }
    co_return out;
}

template <typename T>
Outcome<T> runTask(QCoro::Task<T> task)
{
    return QCoro::waitFor(capture(std::move(task)));
}

// The same for a coroutine without a value: value holds true on success.
inline QCoro::Task<bool> succeed(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

inline Outcome<bool> runVoid(QCoro::Task<void> task)
{
    return runTask(succeed(std::move(task)));
}
