#pragma once

#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_value.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMetaType>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace ql::test {

/// The bytes 0, 1, …, 31: a fixed box key.
inline QByteArray fixedKey()
{
    QByteArray key(32, Qt::Uninitialized);
    for (int i = 0; i < 32; ++i)
        key[i] = char(i);
    return key;
}

/// Vectors 0xA0 0xA1 … then counting up per value, so every frame is reproducible.
inline BoxCipher::IvSource countingIvs()
{
    auto next = std::make_shared<int>(0);
    return [next]() {
        QByteArray iv(16, Qt::Uninitialized);
        for (int i = 0; i < 16; ++i)
            iv[i] = char(0xA0 + i + *next);
        ++*next;
        return iv;
    };
}

inline std::shared_ptr<const BoxCipher> fixedCipher(BoxCipher::IvSource ivs = countingIvs())
{
    return std::make_shared<const BoxCipher>(fixedKey(), std::move(ivs));
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

/// Runs the independent Python box decoder; its standard output, or a null array when it failed.
inline QByteArray runDecoder(const QStringList& arguments, QString* errors = nullptr)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                  QStringList{QStringLiteral(QL_TEST_DATA_DIR "/../box_decoder.py")} + arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (errors)
            *errors = QString::fromUtf8(process.readAllStandardError()) + process.errorString();
        return {};
    }
    return process.readAllStandardOutput();
}

namespace detail {
template<typename T, typename Slot>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<Slot> slot)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            slot->value.emplace();
        } else {
            slot->value.emplace(co_await task);
        }
    } catch (...) {
        slot->failure = std::current_exception();
    }
}
} // namespace detail

/// Runs `task` to its end with the event loop turning, and gives its value or rethrows its failure
/// (QCoro::waitFor never returns from a task that fails).
template<typename T>
T run(QCoro::Task<T> task)
{
    struct Slot {
        std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> value;
        std::exception_ptr failure;
    };
    auto slot = std::make_shared<Slot>();
    detail::drive(std::move(task), slot);
    QDeadlineTimer deadline(60000);
    while (!slot->value && !slot->failure && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (slot->failure)
        std::rethrow_exception(slot->failure);
    if (!slot->value)
        throw std::runtime_error("the task did not finish within 60 s");
    if constexpr (!std::is_void_v<T>)
        return std::move(*slot->value);
}

} // namespace ql::test

Q_DECLARE_METATYPE(ql::BoxValue)
