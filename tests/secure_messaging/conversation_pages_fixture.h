#pragma once

// The conversation page in a real QML engine over a conversation run (conversation_fixture.h): English
// app and chat texts, the app theme and the chat theme following one fake desktop colour scheme, the
// page made as the chat route makes it, on a window of its own.

#include "conversation_fixture.h"
#include "kernel/qml_setup.h"
#include "kit/patience.h"
#include "kit/qml_test_theme.h"
#include "kit/quick_items.h"
#include "ql_secure_messaging/l10n/chat_localization.h"
#include "ql_secure_messaging/state/ql_receipts_state.h"
#include "ql_secure_messaging/theme/ql_chat_theme.h"
#include "ql_secure_messaging/theme/ql_chat_theme_object.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Router();
void qml_register_types_Quillorane_SecureMessaging();
void qml_register_types_Quillorane_SecureMessaging_L10n();

namespace ql::test {

inline const QString kConversationPage = u"qrc:/qt/qml/Quillorane/SecureMessaging/view/QLSecureMessagingView.qml"_s;

/// Every item named `name` under `from` that is visible.
inline QList<QQuickItem*> shownNamed(QQuickItem* from, const QString& name)
{
    QList<QQuickItem*> found;
    ql::test::collectNamed(from, name, found);
    QList<QQuickItem*> shown;
    for (QQuickItem* item : found)
        if (item->isVisible())
            shown.append(item);
    return shown;
}

inline QStringList textsOf(const QList<QQuickItem*>& items)
{
    QStringList texts;
    for (QQuickItem* item : items)
        texts.append(item->property("text").toString());
    return texts;
}

inline ChatUser conversationPeerUser()
{
    return ChatUser {kConvPeer, u"Olga"_s, u"Other"_s, ChatUserMetadata {true, {}}};
}

class ConversationPageStage : public ConversationRun {
public:
    std::unique_ptr<QmlTestTheme> m_theme;
    std::unique_ptr<ql::ChatLocalization> m_chatTexts;
    std::unique_ptr<QLChatThemeObject> m_chatTheme;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QPointer<QQuickItem> m_page;

    /// The page on a window of its own (not shown yet); false when it cannot be made.
    bool startPage(const QStringList& unread, bool receipts = false, const QString& contextString = u"ctx-b"_s)
    {
        // The app's and the chat's themes read the same desktop preference, as in the app.
        std::shared_ptr<ql::platform::ColorSchemeSource> scheme(&m_theme->colorScheme, [](ql::platform::ColorSchemeSource*) {});
        startChat(unread, {ql::platform::colorSchemeSourceProvider.overrideWithValue(scheme)});
        ql::ProviderContainer* container = &m_fx->container();
        m_theme->theme.setChatThemeHook(
            [container](std::optional<ql::ui::ThemeMode> mode) { updateChatThemeMode(*container, mode); });
        m_chatTheme = std::make_unique<QLChatThemeObject>(m_fx->container());
        QLChatThemeObject::setInstance(m_chatTheme.get());
        if (receipts) {
            rest::QLOrganizationSettingsDto settings;
            settings.organizationId = 123;
            settings.enableSecureChat = true;
            settings.enableChatReceipt = true;
            run(m_fx->cache()->saveOrganizationSettings(settings));
        }
        ql::setQmlProviderContainer(&m_fx->container());
        ql::router::AppRouter::setInstance(m_router.get());
        m_engine = std::make_unique<QQmlEngine>();
        ql::configureQmlEngine(*m_engine);
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(420, 720);
        QQmlComponent component(m_engine.get(), QUrl(kConversationPage));
        if (component.isError()) {
            qWarning("%s", qPrintable(component.errorString()));
            return false;
        }
        QObject* made = component.createWithInitialProperties({{u"channel"_s, kConvChannel},
                                                               {u"contextString"_s, contextString},
                                                               {u"organizationId"_s, u"123"_s},
                                                               {u"appBarTitle"_s, u"Chat b"_s}});
        if (!made)
            qWarning("%s", qPrintable(component.errorString()));
        m_page = qobject_cast<QQuickItem*>(made);
        if (!m_page)
            return false;
        m_page->setParentItem(m_window->contentItem());
        m_page->setSize(m_window->size());
        return true;
    }

    void showWindow()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), ql::test::patienceMs()));
    }

    /// A history page: Olga's two messages `gapMs` apart, then the member's own, a minute later.
    void history(qint64 gapMs)
    {
        // An hour ago, or yesterday at noon when an hour ago lies before today's midnight (a day's change
        // would add a header).
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime hourAgo = now.addSecs(-3600);
        const qint64 base = hourAgo.date() == now.date() ? hourAgo.toMSecsSinceEpoch()
                                                         : QDateTime(now.date().addDays(-1), QTime(12, 0)).toMSecsSinceEpoch();
        ChatUser me;
        me.id = ChatFixture::contactId();
        me.firstName = u"Me"_s;
        me.lastName = u"Member"_s;
        me.metadata.isActive = true;
        run(content()->onReceiveBatchHistory(
            {chatTextMessage(me, base + gapMs + 120'000, u"own-1"_s, u"See you there"_s),
             chatTextMessage(conversationPeerUser(), base + gapMs, u"h-2"_s, u"Are you coming?"_s),
             chatTextMessage(conversationPeerUser(), base, u"h-1"_s, u"Hello team"_s)}));
        settle();
    }

    QQuickItem* page() const { return m_page.data(); }

    /// Once, before the first page: the QML modules and the texts and themes (the test case's start).
    void startStage()
    {
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_Router();
        qml_register_types_Quillorane_SecureMessaging();
        qml_register_types_Quillorane_SecureMessaging_L10n();
        m_theme = std::make_unique<QmlTestTheme>(false);
        m_chatTexts = std::make_unique<ql::ChatLocalization>(m_theme->localization);
        ql::ChatLocalization::setInstance(m_chatTexts.get());
    }

    /// The test case's end.
    void stopStage()
    {
        ql::ChatLocalization::setInstance(nullptr);
        m_chatTexts.reset();
        m_theme.reset();
    }

    /// After each page.
    void clearPage()
    {
        delete m_page.data();
        m_window.reset();
        m_engine.reset();
        QLChatThemeObject::setInstance(nullptr);
        m_chatTheme.reset();
        m_theme->theme.setChatThemeHook(nullptr);
        ql::setQmlProviderContainer(nullptr);
        ql::router::AppRouter::setInstance(nullptr);
        m_fx.reset();
        m_router.reset();
        m_theme->colorScheme.setDark(false);
        m_theme->language.switchLocale(std::nullopt);
    }
};

} // namespace ql::test
