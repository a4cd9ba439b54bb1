/*
 * Checks that a change of language reaches the chat texts while the program runs, both in a loaded
 * QML page and through a provider container. Run builds the chain from language store to chat
 * texts and publishes its last link as the shared ChatLocalization instance. The tests then call
 * switchLocale() at the app end and read the result at the other. Because that instance is shared,
 * one Run at a time may be alive, and it has to exist before a page or provider reads the texts.
 */
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_secure_messaging/l10n/chat_localization.h"
#include "ql_secure_messaging/l10n/ql_chat_l10n_provider.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <memory>

void qml_register_types_Quillorane_SecureMessaging_L10n();

namespace QL_FILE_SCOPE {

using namespace ql;
using namespace Qt::StringLiterals;

namespace {

/// The app's localisation and the chat texts that follow it, as the app shell builds them.
struct Run {
    explicit Run(QStringList systemLocales = {u"en-US"_s})
        : language(store), localization(language, std::move(systemLocales)), chat(localization)
    {
        ChatLocalization::setInstance(&chat);
    }
    // The body runs before the members are destroyed, so the shared pointer is cleared while
    // `chat` still exists.
    ~Run() { ChatLocalization::setInstance(nullptr); }

    // Members are built in this order and each later one takes the one before it, so reordering
    // them would hand out references to objects not yet built.
    MemoryLanguageStore store;
    Language language;
    Localization localization;
    ChatLocalization chat;
};

// Finds the item by its objectName. A missing item gives a null string, which fails the comparison
// with the expected text instead of crashing.
QString textOf(QQuickItem& page, const char* name)
{
    auto* item = page.findChild<QQuickItem*>(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
}

} // namespace

class TestChatL10nQml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qml_register_types_Quillorane_SecureMessaging_L10n(); }

    void pageFollowsTheLanguageWithoutRestart()
    {
        Run run;
        QQmlEngine engine;
        configureQmlEngine(engine);
        QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(QL_TEST_DATA_DIR "/ChatPage.qml")));
        // Declared after the engine and the Run, so the page is destroyed first and its bindings
        // do not outlive what they read.
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(page, qPrintable(component.errorString()));
        QCOMPARE(textOf(*page, "leave"), u"Leave chat"_s);
        QCOMPARE(textOf(*page, "read"), u"Read 2/5"_s);
        QCOMPARE(textOf(*page, "delete"), u"Delete"_s);

        // The page is not created again: the same items are read a second time, so their bindings
        // must have been re-evaluated.
        run.localization.switchLocale(u"de"_s);
        QCOMPARE(textOf(*page, "leave"), u"Chat verlassen"_s);
        QCOMPARE(textOf(*page, "read"), u"Gelesen 2/5"_s);
        QCOMPARE(textOf(*page, "delete"), u"Löschen"_s);
    }

    void followsTheSystemWhileNothingIsChosen()
    {
        Run run({u"pt-BR"_s});
        QCOMPARE(run.chat.l10n()->localeName(), u"pt_BR"_s);
        run.localization.switchLocale(u"zh-HK"_s);
        QCOMPARE(run.chat.l10n()->localeName(), u"zh_HK"_s);
        // An empty locale drops the choice, so the system's pt-BR counts again instead of the last
        // chosen zh-HK.
        run.localization.switchLocale(QString());
        QCOMPARE(run.chat.l10n()->localeName(), u"pt_BR"_s);
    }

    void engineReadsThroughTheProvider()
    {
        Run run;
        ProviderContainer container;
        QStringList heard;
        // The listener hears changes, not the first value: `heard` ends up with the French text
        // alone, once, although the provider is read several times.
        auto subscription = container.listen(qlChatL10nProvider, [&](const auto&, const std::shared_ptr<const QLChatL10n>& next) {
            heard << next->newSecureMessage();
        });
        const std::shared_ptr<const QLChatL10n> english = container.read(qlChatL10nProvider);
        QCOMPARE(english->newSecureMessage(), u"New Secure Message"_s);

        run.localization.switchLocale(u"fr"_s);
        QCOMPARE(container.read(qlChatL10nProvider)->newSecureMessage(), u"Nouveau message sécurisé"_s);
        // Same address, not just equal text: the container hands out the very object that
        // ChatLocalization holds.
        QCOMPARE(container.read(qlChatL10nProvider).get(), run.chat.l10n());
        QCOMPARE(heard, QStringList {u"Nouveau message sécurisé"_s});
        // A holder of the old texts can still read them after the change.
        QCOMPARE(english->you(), u"You"_s);
    }

    void providerFailsWithoutTheChatTexts()
    {
        // No Run is alive here and earlier ones cleared the instance on their way out, so the
        // provider has nothing to read.
        ProviderContainer container;
        QVERIFY_THROWS_EXCEPTION(StateError, container.read(qlChatL10nProvider));
    }
};

#include "tst_l10n_chat_qml.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestChatL10nQml)
