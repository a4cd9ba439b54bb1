#pragma once

// An alert's answers against the fake member API: the pipeline of tests/rest_api with a fake clock of
// the test's own for the run's timers, the screens' provider container set, and every toast recorded.

#include "../rest_api/pipeline_fixture.h"
#include "kernel/clock_provider.h"
#include "kernel/qml_setup.h"
#include "kit/patience.h"
#include "ql_ui_toolkit/toast.h"
#include "ui/mobile/alert/components/message_details.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTest>

namespace ql::test {

/// A small file named "photo.png" (PNG signature, then junk) in `dir`; its path.
inline QString writePhoto(const QDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("\x89PNG\r\n\x1a\nfake");
    return path;
}

struct AnswersFixture {
    explicit AnswersFixture(std::vector<Override> extra = {})
    {
        sink = captureLog();
        if (server.start() == 0)
            qFatal("the fake server cannot listen");
        extra.push_back(clockProvider.overrideWithValue(&clock));
        pipeline = std::make_unique<PipelineFixture>(server, nullptr, rest::HttpClientOptions {}, std::move(extra));
        setQmlProviderContainer(pipeline->container.get());
        toasts = QObject::connect(&ui::Toast::instance(), &ui::Toast::showRequested,
                                  [this](const QString& text, const QColor&) { toastTexts.append(text); });
    }

    ~AnswersFixture()
    {
        QObject::disconnect(toasts);
        setQmlProviderContainer(nullptr);
        keep.clear();
        pipeline.reset();
    }

    ProviderContainer& container() { return *pipeline->container; }

    /// Watches the alert `id` (as a screen would) and waits for its load.
    data::MessageDetailEntityPtr load(const QString& id)
    {
        keep.push_back(container().listen(alerts::messageDetailsProvider(id), [](const auto&, const auto&) {}));
        if (!QTest::qWaitFor([&] { return !container().read(alerts::messageDetailsProvider(id)).loading; },
                             ql::test::patienceMs()))
            return nullptr;
        return container().read(alerts::messageDetailsProvider(id)).alert;
    }

    /// The recorded requests as "METHOD target".
    QStringList requestLines() const
    {
        QStringList lines;
        for (const RecordedRequest& request : server.requests())
            lines.append(QString::fromLatin1(request.method + ' ' + request.rawTarget));
        return lines;
    }

    FakeApiServer server;
    FakeClock clock;
    std::shared_ptr<CaptureSink> sink;
    std::unique_ptr<PipelineFixture> pipeline;
    std::vector<Subscription> keep;
    QStringList toastTexts;
    QMetaObject::Connection toasts;
};

} // namespace ql::test
