#pragma once

#include <QObject>

#include <memory>

class QQmlEngine;

namespace ql::app {

/// Everything the app builds before its first page: the provider container with the start-up task,
/// texts, theme, router and the start-up screen's state. Lives as long as the engine.
class AppShell : public QObject {
    Q_OBJECT
public:
    explicit AppShell(QQmlEngine& engine);
    ~AppShell() override;

private:
    void onStartupSucceeded();

    struct Parts;
    std::unique_ptr<Parts> m;
};

} // namespace ql::app
