#pragma once

// A chat screen shown alone: a new engine, a 480×760 window of the theme's background, and the page
// `SecureMessaging/view/<name>.qml` filling it.

#include "kernel/qml_setup.h"
#include "kit/patience.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <QVariantMap>

#include <memory>

namespace ql::test {

/// Replaces `engine` and `window` and shows the page in them; null (the reason logged) when it cannot.
/// `harnessUrl` names the window's own QML for messages.
inline QQuickItem* showChatPage(std::unique_ptr<QQmlEngine>& engine, std::unique_ptr<QQuickWindow>& window, const QString& name,
                                const QVariantMap& properties, const QUrl& harnessUrl)
{
    engine = std::make_unique<QQmlEngine>();
    configureQmlEngine(*engine);
    QQmlComponent component(engine.get());
    component.setData(QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Quillorane.UiToolkit\n"
                                     "ApplicationWindow { width: 480; height: 760; visible: true; "
                                     "color: QLTheme.theme.colors.background }")
                          .toUtf8(),
                      harnessUrl);
    window.reset(qobject_cast<QQuickWindow*>(component.create()));
    if (!window) {
        qWarning() << component.errorString();
        return nullptr;
    }
    QQmlComponent pageComponent(
        engine.get(), QUrl(QStringLiteral("qrc:/qt/qml/Quillorane/SecureMessaging/view/") + name + QStringLiteral(".qml")));
    auto* page = qobject_cast<QQuickItem*>(pageComponent.createWithInitialProperties(properties));
    if (!page) {
        qWarning() << pageComponent.errorString();
        return nullptr;
    }
    page->setParent(window.get());
    page->setParentItem(window->contentItem());
    page->setSize(window->size());
    if (!QTest::qWaitForWindowExposed(window.get(), ql::test::patienceMs()))
        return nullptr;
    return page;
}

} // namespace ql::test
