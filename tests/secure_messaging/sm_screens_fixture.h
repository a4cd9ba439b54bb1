#pragma once

// The chat screens in a real QML engine over the chat engine of a ChatFixture (the kit's loopback
// publish/subscribe service and member API): English app and chat texts, the app theme and the chat
// theme following one fake desktop colour scheme (the toolkit's chat-theme hook wired as the app shell
// wires it), and one page or component at a time in a window.

#include "chat_fixture.h"
#include "kernel/qml_setup.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "ql_secure_messaging/l10n/chat_localization.h"
#include "ql_secure_messaging/theme/ql_chat_theme.h"
#include "ql_secure_messaging/theme/ql_chat_theme_object.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_SecureMessaging();
void qml_register_types_Quillorane_SecureMessaging_L10n();

namespace ql::test {

struct SmScreens {
    /// `withDevice`: the chat device record is held (the away record can be sent).
    explicit SmScreens(bool withDevice = true, std::vector<Override> overrides = {})
    {
        static const bool registered = [] {
            qml_register_types_Quillorane_UiToolkit();
            qml_register_types_Quillorane_Localization();
            qml_register_types_Quillorane_SecureMessaging();
            qml_register_types_Quillorane_SecureMessaging_L10n();
            return true;
        }();
        Q_UNUSED(registered);
        ChatLocalization::setInstance(&chatTexts);
        // The app's and the chat's themes read the same desktop preference.
        std::shared_ptr<platform::ColorSchemeSource> scheme(&theme.colorScheme, [](platform::ColorSchemeSource*) {});
        overrides.push_back(platform::colorSchemeSourceProvider.overrideWithValue(scheme));
        chat = std::make_unique<ChatFixture>(withDevice, std::move(overrides));
        setQmlProviderContainer(&chat->container());
        ProviderContainer* container = &chat->container();
        theme.theme.setChatThemeHook(
            [container](std::optional<ui::ThemeMode> mode) { sm::updateChatThemeMode(*container, mode); });
        chatTheme = std::make_unique<sm::QLChatThemeObject>(chat->container());
        sm::QLChatThemeObject::setInstance(chatTheme.get());
    }

    ~SmScreens()
    {
        window.reset();
        engine.reset();
        sm::QLChatThemeObject::setInstance(nullptr);
        chatTheme.reset();
        theme.theme.setChatThemeHook(nullptr);
        setQmlProviderContainer(nullptr);
        chat.reset();
        ChatLocalization::setInstance(nullptr);
    }

    ProviderContainer& container() { return chat->container(); }

    /// Shows `body` (QML items, with the chat module imported) in a window of the app's background; false
    /// when it does not build.
    bool showQml(const QString& body, int width = 480, int height = 760)
    {
        window.reset();
        engine = std::make_unique<QQmlEngine>();
        configureQmlEngine(*engine);
        QQmlComponent component(engine.get());
        const QString source = QStringLiteral("import QtQuick\nimport Quillorane.UiToolkit\nimport Quillorane.SecureMessaging\n"
                                              "Window { width: %1; height: %2; visible: true; "
                                              "color: QLTheme.theme.colors.background\n%3\n}")
                                   .arg(width)
                                   .arg(height)
                                   .arg(body);
        component.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/tst_sm_screens/Harness.qml")));
        QObject* made = component.create();
        if (!made) {
            qWarning() << component.errorString();
            return false;
        }
        window.reset(qobject_cast<QQuickWindow*>(made));
        return window && QTest::qWaitForWindowExposed(window.get(), ql::test::patienceMs());
    }

    /// Shows the module's page `file` ("view/QLAwayMessageSettingsView.qml") filling the window.
    bool showPage(const QString& file, int width = 480, int height = 760)
    {
        return showQml(QStringLiteral("Loader { objectName: \"pageLoader\"; anchors.fill: parent; "
                                      "source: \"qrc:/qt/qml/Quillorane/SecureMessaging/%1\" }")
                           .arg(file),
                       width, height)
               && page();
    }

    QQuickItem* page() const
    {
        QQuickItem* loader = item(QStringLiteral("pageLoader"));
        return loader ? loader->property("item").value<QQuickItem*>() : nullptr;
    }

    /// The first item named `name` in the window's visual tree.
    QQuickItem* item(const QString& name) const
    {
        if (!window)
            return nullptr;
        QList<QQuickItem*> found;
        collectNamed(window->contentItem(), name, found);
        return found.isEmpty() ? nullptr : found.first();
    }

    /// Lets the window draw a frame.
    void settle()
    {
        QSignalSpy drawn(window.get(), &QQuickWindow::frameSwapped);
        window->update();
        drawn.wait(2000);
    }

    QmlTestTheme theme;
    ChatLocalization chatTexts {theme.localization};
    std::unique_ptr<ChatFixture> chat;
    std::unique_ptr<sm::QLChatThemeObject> chatTheme;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace ql::test
