#pragma once

// The sign-in screens in a real QML engine: the app's texts (English), the themes, the router of the
// app's route table in the test's container, a toast recorder and a window to show pages and dialogs in.

#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "platform/color_scheme/fake_color_scheme_source.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/theme_mode_storage.h"
#include "ql_ui_toolkit/theme_providers.h"
#include "ql_ui_toolkit/toast.h"
#include "router/app_router.h"
#include "router/route_table.h"
#include "router/router_providers.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Extension();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_Login();

namespace ql::test {

/// The app-wide singletons the screens read; made once per test program.
struct ScreenSingletons {
    ScreenSingletons()
    {
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_Extension();
        qml_register_types_Quillorane_Router();
        qml_register_types_Quillorane_Login();
        language = std::make_unique<Language>(languageStore);
        localization = std::make_unique<Localization>(*language, QStringList {QStringLiteral("en-US")});
        Localization::setInstance(localization.get());
        themeStorage = std::make_unique<ui::ThemeModeStorage>(themeStore);
        modes = std::make_unique<ui::ThemeModeProvider>(*themeStorage);
        colorScheme = std::make_unique<platform::FakeColorSchemeSource>(false);
        theme = std::make_unique<ui::ThemeProvider>(*themeStorage, *modes, *colorScheme);
        ui::ThemeProvider::setInstance(theme.get());
    }

    MemoryLanguageStore languageStore;
    std::unique_ptr<Language> language;
    std::unique_ptr<Localization> localization;
    ui::MemoryThemeStore themeStore;
    std::unique_ptr<ui::ThemeModeStorage> themeStorage;
    std::unique_ptr<ui::ThemeModeProvider> modes;
    std::unique_ptr<platform::FakeColorSchemeSource> colorScheme;
    std::unique_ptr<ui::ThemeProvider> theme;
};

/// The overrides a screen test adds to its container: the app's route table without its redirects.
inline Override plainRouterOverride()
{
    return router::appRouterProvider.overrideWith([](Ref&) { return std::make_shared<router::AppRouter>(router::appRoutes()); });
}

/// One page at a time in a window, over `container`; toasts are recorded.
class ScreenHarness {
public:
    explicit ScreenHarness(ProviderContainer& container) : m_container(container)
    {
        setQmlProviderContainer(&container);
        m_router = container.read(router::appRouterProvider);
        router::AppRouter::setInstance(m_router.get());
        m_engine = std::make_unique<QQmlEngine>();
        configureQmlEngine(*m_engine);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(800, 900);
        m_toasts = QObject::connect(&ui::Toast::instance(), &ui::Toast::showRequested,
                                    [this](const QString& text, const QColor&) { toasts << text; });
    }
    ~ScreenHarness()
    {
        QObject::disconnect(m_toasts);
        delete m_page;
        m_window.reset();
        m_engine.reset();
        router::AppRouter::setInstance(nullptr);
        setQmlProviderContainer(nullptr);
    }

    /// Builds the page of `url` with `properties` into the window.
    QQuickItem* show(const QString& url, const QVariantMap& properties)
    {
        QQmlComponent component(m_engine.get(), QUrl(url));
        QObject* made = component.createWithInitialProperties(properties);
        if (!made) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        m_page = qobject_cast<QQuickItem*>(made);
        m_page->setParentItem(m_window->contentItem());
        m_page->setParent(m_window->contentItem());
        m_page->setSize(m_window->size());
        m_window->show();
        return m_page;
    }

    QQuickItem* page() const { return m_page; }
    QQuickWindow* window() const { return m_window.get(); }
    router::AppRouter& router() const { return *m_router; }

    /// The item named `name` under the window (pages and dialogs).
    template<typename T = QQuickItem>
    T* find(const QString& name) const
    {
        return m_window->contentItem()->findChild<T*>(name);
    }
    /// The text field inside the field frame `frame`.
    QObject* input(const QString& frame) const
    {
        QQuickItem* box = find(frame);
        return box ? box->findChild<QObject*>(QStringLiteral("input")) : nullptr;
    }
    void type(const QString& frame, const QString& text) const { input(frame)->setProperty("text", text); }
    /// The visible error text of a field frame, or the empty text.
    QString errorOf(const QString& frame) const
    {
        auto* error = find(frame)->findChild<QQuickItem*>(QStringLiteral("errorText"));
        return error && error->isVisible() ? error->property("text").toString() : QString();
    }
    void click(const QString& name) const { QVERIFY(QMetaObject::invokeMethod(find(name), "clicked")); }

    QStringList toasts;

private:
    ProviderContainer& m_container;
    std::shared_ptr<router::AppRouter> m_router;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_page;
    QMetaObject::Connection m_toasts;
};

} // namespace ql::test
