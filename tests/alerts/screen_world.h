#pragma once

// Answer controls and forms in a real QML engine against the fake member API: English texts, the
// light or dark theme, a window with the app's bar host, and the answers fixture's container.

#include "answers_fixture.h"
#include "platform/color_scheme/fake_color_scheme_source.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/theme_mode_storage.h"
#include "ql_ui_toolkit/theme_providers.h"
#include "ui/mobile/alert/forms/create_message_form_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_AlertForms();

namespace ql::test {

struct ScreenWorld : AnswersFixture {
    explicit ScreenWorld(const QString& themeMode = QStringLiteral("light"), std::vector<Override> extra = {})
        : AnswersFixture(std::move(extra))
    {
        static const bool registered = [] {
            qml_register_types_Quillorane_UiToolkit();
            qml_register_types_Quillorane_Localization();
            qml_register_types_Quillorane_AlertForms();
            return true;
        }();
        Q_UNUSED(registered);
        language = std::make_unique<Language>(languageStore);
        localization = std::make_unique<Localization>(*language, QStringList {QStringLiteral("en-US")});
        Localization::setInstance(localization.get());
        themeStorage = std::make_unique<ui::ThemeModeStorage>(themeStore);
        modes = std::make_unique<ui::ThemeModeProvider>(*themeStorage);
        theme = std::make_unique<ui::ThemeProvider>(*themeStorage, *modes, colorScheme);
        ui::ThemeProvider::setInstance(theme.get());
        theme->setThemeMode(themeMode);
    }

    ~ScreenWorld()
    {
        delete root;
        window.reset();
        engine.reset();
        Localization::setInstance(nullptr);
    }

    /// Shows `qml` (a body using the imports of the forms) on the theme's background with the bar
    /// host over it; false when it does not build.
    bool show(const QByteArray& qml, int width = 700, int height = 800)
    {
        engine = std::make_unique<QQmlEngine>();
        configureQmlEngine(*engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(width, height);
        QQmlComponent component(engine.get());
        component.setData("import QtQuick\nimport Quillorane.UiToolkit\nimport Quillorane.AlertForms\n" + imports
                              + "Rectangle { color: QLTheme.theme.colors.background\n" + qml
                              + "\nQLMessageBarHost { objectName: \"barHost\"; anchors.fill: parent; z: 10 } }",
                          QUrl());
        root = qobject_cast<QQuickItem*>(component.create());
        if (!root) {
            qWarning() << component.errorString();
            return false;
        }
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(width, height));
        window->show();
        return true;
    }

    static QQuickItem* find(QQuickItem* from, const QString& name)
    {
        if (!from)
            return nullptr;
        if (from->objectName() == name)
            return from;
        for (QQuickItem* child : from->childItems()) {
            if (QQuickItem* found = find(child, name))
                return found;
        }
        return nullptr;
    }
    QQuickItem* item(const QString& name) const { return find(root, name); }
    bool shown(const QString& name) const
    {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    /// Every item named `name`, visible or not, in tree order.
    QList<QQuickItem*> all(const QString& name) const
    {
        QList<QQuickItem*> found;
        collect(root, name, found);
        return found;
    }
    static void collect(QQuickItem* from, const QString& name, QList<QQuickItem*>& found)
    {
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == name)
                found.append(child);
            collect(child, name, found);
        }
    }
    /// Clicks the centre of `target`.
    void click(QQuickItem* target)
    {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
    /// Saves the window to `<build>/tests/alerts/<name>.png`; false when it cannot.
    bool screenshot(const QString& name)
    {
        const QImage image = window->grabWindow();
        return !image.isNull() && image.save(QStringLiteral(QL_BINARY_DIR "/tests/alerts/") + name + QStringLiteral(".png"));
    }

    MemoryLanguageStore languageStore;
    std::unique_ptr<Language> language;
    std::unique_ptr<Localization> localization;
    ui::MemoryThemeStore themeStore;
    platform::FakeColorSchemeSource colorScheme {false};
    std::unique_ptr<ui::ThemeModeStorage> themeStorage;
    std::unique_ptr<ui::ThemeModeProvider> modes;
    std::unique_ptr<ui::ThemeProvider> theme;
    /// More import lines for the shown QML (each ending with a line break).
    QByteArray imports;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    QQuickItem* root = nullptr;
};

} // namespace ql::test
