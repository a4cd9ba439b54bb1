#pragma once

// The safety screens in a real QML engine: one engine and window per run, pages made as the routed app
// makes them, and the screenshot switches of the screen tests.

#include "safety_fixture.h"

#include "kernel/qml_setup.h"
#include "kit/capture_sink.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "ql_logging/ql_logger.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_Safety();

namespace ql::test {

/// The QML modules the safety screens use.
inline void registerSafetyQmlTypes()
{
    qml_register_types_Quillorane_UiToolkit();
    qml_register_types_Quillorane_Localization();
    qml_register_types_Quillorane_Router();
    qml_register_types_Quillorane_Safety();
}

/// Logs to `sink`, registers the safety screens' QML modules and gives the light test theme.
inline std::unique_ptr<QmlTestTheme> startSafetyScreens(const std::shared_ptr<CaptureSink>& sink)
{
    QLLogger::initialize({sink});
    registerSafetyQmlTypes();
    return std::make_unique<QmlTestTheme>(false);
}

/// A QML engine and a window holding the pages of one run.
class SafetyPageStage {
public:
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QList<QPointer<QQuickItem>> pages;

    /// Starts `run` at "/home" as the app's router and provider container, with a fresh engine and a
    /// window of `size` (not shown yet).
    void start(SafetyRun& run, QSize size)
    {
        ql::test::run(run.router->go(QStringLiteral("/home")));
        router::AppRouter::setInstance(run.router.get());
        setQmlProviderContainer(&run.container());
        engine = std::make_unique<QQmlEngine>();
        configureQmlEngine(*engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(size);
    }

    /// The page of `url` made with `properties`, on the window and of its size, added to `pages`; null
    /// (with the reason logged) when it cannot be made.
    QQuickItem* make(const QString& url, const QVariantMap& properties)
    {
        QQmlComponent component(engine.get(), QUrl(url));
        QObject* made = component.createWithInitialProperties(properties);
        if (!made)
            qWarning("%s", qPrintable(component.errorString()));
        auto* page = qobject_cast<QQuickItem*>(made);
        if (!page)
            return nullptr;
        page->setParentItem(window->contentItem());
        page->setSize(QSizeF(window->width(), window->height()));
        pages.append(page);
        return page;
    }

    /// The router's top page, made as the route table builds it.
    QQuickItem* makeTop(const router::AppRouter& router) { return make(router.topPage(), router.topProperties()); }

    /// Pages follow `router` as the routed app's stack view does: a push makes the new top page when
    /// `wanted` accepts its address (hiding the pages below when `hideBelow`), a pop deletes the top page.
    void follow(router::AppRouter& router, std::function<bool(const QString&)> wanted, bool hideBelow)
    {
        const auto onChange = [this, &router, wanted = std::move(wanted), hideBelow](router::AppRouter::Operation operation) {
            if (operation == router::AppRouter::Pop) {
                if (!pages.isEmpty())
                    delete pages.takeLast().data();
                return;
            }
            if (!wanted(router.topPage()))
                return;
            const QList<QPointer<QQuickItem>> below = pages;
            if (!makeTop(router) || !hideBelow)
                return;
            for (const QPointer<QQuickItem>& item : below)
                if (item)
                    item->setVisible(false);
        };
        QObject::connect(&router, &router::AppRouter::stackChanged, window.get(), onChange);
    }

    /// Shows the window and waits until it is exposed.
    void show()
    {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get(), ql::test::patienceMs()))
            qWarning("the window was not exposed");
    }

    void clearPages()
    {
        for (const QPointer<QQuickItem>& page : std::as_const(pages))
            delete page.data();
        pages.clear();
    }

    /// Deletes the pages, the window and the engine; the app is left without router and provider container.
    void stop()
    {
        clearPages();
        window.reset();
        engine.reset();
        setQmlProviderContainer(nullptr);
        router::AppRouter::setInstance(nullptr);
    }
};

/// The rows "light" and "dark" of a bool column "dark".
inline void addThemeRows()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

/// The folder `variable` names (made when missing); empty when it is unset or the platform draws no real
/// frames (offscreen).
inline QString screenshotFolder(const char* variable)
{
    const QString folder = qEnvironmentVariable(variable);
    if (folder.isEmpty() || QGuiApplication::platformName() == QStringLiteral("offscreen"))
        return {};
    QDir().mkpath(folder);
    return folder;
}

/// Saves the window's frame as "<folder>/<name>-light.png" or "<folder>/<name>-dark.png".
inline bool saveShot(QQuickWindow& window, const QString& folder, const QString& name, bool dark)
{
    const QString suffix = dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
    return window.grabWindow().save(folder + u'/' + name + suffix);
}

} // namespace ql::test
