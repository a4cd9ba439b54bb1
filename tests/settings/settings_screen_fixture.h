#pragma once

// The settings pages in a real QML engine: a signed-in session with the app's route table
// (tests/home/home_page_fixture.h), English texts and the theme, and one page at a time in a window.

#include "../home/home_page_fixture.h"
#include "kernel/qml_setup.h"
#include "kit/fake_clock.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "ql_ui_toolkit/hidden_feature.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_Settings();

namespace ql::test {

struct SettingsScreens {
    explicit SettingsScreens(std::vector<Override> extra = {}, nlohmann::ordered_json managed = nlohmann::ordered_json::object())
        : run(std::move(extra), std::move(managed))
    {
        static const bool registered = [] {
            qml_register_types_Quillorane_UiToolkit();
            qml_register_types_Quillorane_Localization();
            qml_register_types_Quillorane_Router();
            qml_register_types_Quillorane_Settings();
            return true;
        }();
        Q_UNUSED(registered);
        router::AppRouter::setInstance(run.router.get());
        ui::HiddenFeatureGesture::setClock(&clock);
        setQmlProviderContainer(&run.container());
    }

    ~SettingsScreens()
    {
        window.reset();
        engine.reset();
        ui::HiddenFeatureGesture::setClock(nullptr);
        setQmlProviderContainer(nullptr);
        router::AppRouter::setInstance(nullptr);
    }

    /// Shows the page of the settings module `file` ("SettingsPage.qml") in a window; false when it does
    /// not build.
    bool show(const QString& file, int width = 480, int height = 800)
    {
        window.reset();
        engine = std::make_unique<QQmlEngine>();
        configureQmlEngine(*engine);
        QQmlComponent component(engine.get());
        component.setData(QStringLiteral("import QtQuick\nimport Quillorane.UiToolkit\nWindow { width: %1; height: %2; "
                                         "visible: true; color: QLTheme.theme.colors.background\n"
                                         "Loader { objectName: \"pageLoader\"; anchors.fill: parent; "
                                         "source: \"qrc:/qt/qml/Quillorane/Settings/%3\" } }")
                              .arg(width)
                              .arg(height)
                              .arg(file)
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/tst_settings/Harness.qml")));
        QObject* made = component.create();
        if (!made) {
            qWarning() << component.errorString();
            return false;
        }
        window.reset(qobject_cast<QQuickWindow*>(made));
        return window && page() && QTest::qWaitForWindowExposed(window.get(), ql::test::patienceMs());
    }

    QQuickItem* page() const
    {
        QQuickItem* loader = item(QStringLiteral("pageLoader"));
        return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    }

    /// The first item named `name` in the window's visual tree (delegates have no object parent).
    QQuickItem* item(const QString& name) const
    {
        QList<QQuickItem*> found;
        collectNamed(window->contentItem(), name, found);
        return found.isEmpty() ? nullptr : found.first();
    }

    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible() && found->height() > 0;
    }

    /// Lets the window draw a frame, so positioners have placed items made since the last one.
    void settle()
    {
        QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
        window->update();
        drawn.wait(2000);
    }

    /// The texts of the visible Text items under `root`, in tree order.
    static QStringList texts(QQuickItem* root) { return visibleTexts(root); }

    QmlTestTheme theme;
    HomeRun run;
    FakeClock clock;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace ql::test
