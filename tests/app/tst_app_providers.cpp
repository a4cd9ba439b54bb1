// The app-wide providers and the small extensions every page uses.
#undef QT_NO_CAST_FROM_ASCII

#include "core/providers/app_providers.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "kit/task_outcome.h"
#include "ql_ui_toolkit/ql_theme_data.h"
#include "ui/extension/auto_key_generator.h"
#include "ui/extension/string_extensions.h"
#include "ui/extension/theme_extensions.h"

#include "kernel/qml_setup.h"
#include "kit/patience.h"
#include "platform/color_scheme/fake_color_scheme_source.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/theme_mode_storage.h"
#include "ql_ui_toolkit/theme_providers.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

// Checks small app helpers by their results: the keys and cleaned texts made from labels, the
// one-character check, the group label style, the package information and the alert dialog. The
// text and style checks call plain functions with no setup, while the package check reads a
// provider through a container of its own. The dialog check needs the most: it registers QML
// types, installs a Localization and a ThemeProvider as process-wide instances, and only then
// loads a window in a QML engine. The test class has no fields, so its checks pass nothing to one
// another through it.
void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Extension();

namespace QL_FILE_SCOPE {

using ql::AutoKeyGenerator;
using ql::AutoWidgetType;

class TestAppProviders : public QObject {
    Q_OBJECT

private slots:
    // A key is "Auto_", the word for the kind, "_" and the label with its spaces turned into
    // underscores. The word can differ from the enumerator: onOff gives "Switch" and text gives
    // "TextField".
    void generatedKeys_data()
    {
        QTest::addColumn<AutoWidgetType>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("key");
        QTest::newRow("button") << AutoWidgetType::button << "Sign in"
                                << "Auto_Button_Sign_in";
        // An empty label still leaves the underscore that ends the prefix.
        QTest::newRow("empty label") << AutoWidgetType::button << ""
                                     << "Auto_Button_";
        // Blanks are replaced one for one, never merged: two spaces give two underscores.
        QTest::newRow("two blanks") << AutoWidgetType::label << "a  b"
                                    << "Auto_Label_a__b";
        QTest::newRow("text field") << AutoWidgetType::text << "User name"
                                    << "Auto_TextField_User_name";
        QTest::newRow("switch") << AutoWidgetType::onOff << "Sound"
                                << "Auto_Switch_Sound";
        QTest::newRow("menu item") << AutoWidgetType::menu_item << "Exit"
                                   << "Auto_MenuItem_Exit";
        QTest::newRow("checkbox") << AutoWidgetType::checkbox << "x"
                                  << "Auto_CheckBox_x";
        // Only the space is replaced. The tab inside the label stays in the key as it is.
        QTest::newRow("tab in word") << AutoWidgetType::tab << "a\tb c"
                                     << "Auto_Tab_a\tb_c";
    }
    void generatedKeys()
    {
        QFETCH(AutoWidgetType, type);
        QFETCH(QString, label);
        QFETCH(QString, key);
        QCOMPARE(AutoKeyGenerator::generateKey(type, label), key);
    }

    // A kind has two texts: toString gives the enumerator with its type name in front, kindText a
    // display word alone.
    void kindTexts()
    {
        QCOMPARE(ql::toString(AutoWidgetType::menu_item), QString("AutoWidgetType.menu_item"));
        QCOMPARE(ql::kindText(AutoWidgetType::disclosure), QString("Disclosure"));
        QCOMPARE(ql::kindText(AutoWidgetType::other), QString("Other"));
    }

    void cleanedTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("blank") << "first launch"
                               << "first_launch";
        QTest::newRow("hyphen") << "a-b"
                                << "a_b";
        QTest::newRow("clean") << "Already_clean_09"
                               << "Already_clean_09";
        // The emoji takes two UTF-16 units in a QString, so replacing unit by unit would give
        // "a__b". The literal is split before "b" because "b" is a hex digit and would otherwise
        // be read as part of the escape.
        QTest::newRow("emoji is one character") << QString::fromUtf8("a\xF0\x9F\x98\x80"
                                                                     "b")
                                                << "a_b";
        // The first letter is "e" followed by a separate combining accent, the last a single
        // precomposed character. Each gives one underscore; working by code point would keep the
        // plain "e" and give "e_t_".
        QTest::newRow("combining accent is one character") << QString::fromUtf8("e\xCC\x81t\xC3\xA9") << "_t_";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cleanedTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, cleaned);
        QCOMPARE(ql::cleanToAlphaNumericUnderScore(text), cleaned);
    }

    // An accented letter is refused although Unicode counts it as a letter.
    void alphaNumericCharacter()
    {
        QVERIFY(ql::isAlphaNumericCharacter("_"));
        QVERIFY(ql::isAlphaNumericCharacter("Z"));
        QVERIFY(!ql::isAlphaNumericCharacter("-"));
        QVERIFY(!ql::isAlphaNumericCharacter(QString::fromUtf8("\xC3\xA9")));
        // Too long and empty are both out of range: the function throws for them instead of
        // returning false.
        for (const QString& text : {QString("ab"), QString()}) {
            try {
                ql::isAlphaNumericCharacter(text);
                QFAIL("no range failure");
            } catch (const ql::RangeError& failure) {
                QCOMPARE(QString(failure.what()), QString("Alpha Numeric Character should have length 1"));
                QCOMPARE(failure.name(), std::string("isAlphaNumericCharacter"));
                QCOMPARE(failure.invalidValue(), std::string("1"));
            }
        }
    }

    void groupLabelStyle()
    {
        ql::ui::ThemeData theme = ql::ui::QLThemeData::light();
        const auto style = ql::tileGroupLabelStyle(theme);
        QVERIFY(style);
        QCOMPARE(style->color, theme.colorScheme.primary);
        QCOMPARE(style->size, theme.textTheme.style("labelLarge").size);
        // The theme is a local copy, so a style can be removed from it. Without "labelLarge" there
        // is no base to build on and the result is empty, which callers must check for.
        theme.textTheme.styles.erase("labelLarge");
        QVERIFY(!ql::tileGroupLabelStyle(theme));
    }

    void packageInformation()
    {
        ql::ProviderContainer container;
        // The value is checked with no wait in between, so it must be there once observe returns.
        // The expected texts are macros, so a new version needs no change here.
        const auto package = ql::test::observe(container.future(ql::packageInfoProvider));
        QVERIFY(package->value);
        QCOMPARE(package->value->packageName, QString(QL_PACKAGE_NAME));
        QCOMPARE(package->value->version, QString(QL_APP_VERSION));
        QCOMPARE(package->value->buildNumber, QString(QL_BUILD_NUMBER));
    }

    // The alert: title, the message only when there is one, one OK button that closes it and settles
    // the promise.
    void alertDialog_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("messageShown");
        QTest::newRow("with message") << "Something happened" << true;
        QTest::newRow("empty message") << "" << false;
    }
    void alertDialog()
    {
        QFETCH(QString, message);
        QFETCH(bool, messageShown);
        // The types must be registered before the component is created, since its import of
        // Quillorane.Extension is resolved from them.
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_Extension();
        // The order of these locals matters: each is handed to later ones, and destruction runs
        // backwards, so the window and the engine go before the localization and the theme.
        ql::MemoryLanguageStore languageStore;
        ql::Language language(languageStore);
        ql::Localization localization(language, {"en-US"});
        ql::Localization::setInstance(&localization);
        ql::ui::MemoryThemeStore themeStore;
        ql::ui::ThemeModeStorage themeStorage(themeStore);
        ql::ui::ThemeModeProvider modes(themeStorage);
        ql::platform::FakeColorSchemeSource colorScheme(false);
        ql::ui::ThemeProvider theme(themeStorage, modes, colorScheme);
        ql::ui::ThemeProvider::setInstance(&theme);

        QQmlEngine engine;
        ql::configureQmlEngine(engine);
        QQmlComponent component(&engine);
        // The property "closed" turns true only in the promise's callback, which makes it the
        // proof that the promise was settled.
        component.setData(
            "import QtQuick\nimport Quillorane.Extension\n"
            "Window { width: 800; height: 600; property bool closed: false\n"
            "  Item { id: page; anchors.fill: parent }\n"
            "  function show(t, m) { BuildContextX.showAlertDialog(page, t, m).then(function () { closed = true }) } }",
            QUrl());
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // Untyped parameters of a QML function are QVariants to the meta-object system, so the
        // arguments must be passed as QVariant for the call to be found.
        QVERIFY(QMetaObject::invokeMethod(root.get(), "show", Q_ARG(QVariant, "Title"), Q_ARG(QVariant, message)));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window);
        // There is no wait here either: the dialog must exist under the content item as soon as
        // show returns.
        auto* dialog = window->contentItem()->findChild<QObject*>("alertDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(), QString("Title"));
        // The message item must be found in both rows; with an empty message it is hidden, not
        // left out.
        auto* text = dialog->findChild<QQuickItem*>("alertMessage");
        QVERIFY(text);
        QCOMPARE(text->isVisible(), messageShown);
        auto* ok = dialog->findChild<QQuickItem*>("alertOkButton");
        QVERIFY(ok);
        QCOMPARE(ok->property("text").toString(), QString("OK"));
        // Raises the button's signal directly, without a mouse event, so the button's position
        // plays no part.
        QVERIFY(QMetaObject::invokeMethod(ok, "clicked"));
        // Promise callbacks run in a later turn of the event loop, so this has to wait rather than
        // check at once.
        QL_TRY_VERIFY(root->property("closed").toBool());
    }

    void testRunnerIsMarked()
    {
        // The test kit marks every test run.
        QVERIFY(ql::isWidgetTest());
    }
};

#include "tst_app_providers.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestAppProviders)
