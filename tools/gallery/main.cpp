// The component gallery. `ql_gallery [--theme light|dark] [--screenshot FILE]`: shows every toolkit
// component; with --screenshot it saves the window once it has settled and quits. QML warnings make
// the screenshot run fail, so a broken page does not go unnoticed.

#include "kernel/qml_setup.h"
#include "platform/color_scheme/fake_color_scheme_source.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/message_bar.h"
#include "ql_ui_toolkit/theme_providers.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();

namespace {
int g_warnings = 0;
QtMessageHandler g_previousHandler = nullptr;

void countWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The platform's own start-up notes (runtime folder and the like) are not the page's fault.
    if ((type == QtWarningMsg || type == QtCriticalMsg) && !message.startsWith(QStringLiteral("QStandardPaths:")))
        ++g_warnings;
    g_previousHandler(type, context, message);
}
} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption themeOption(QStringLiteral("theme"), QStringLiteral("light or dark"), QStringLiteral("mode"),
                                         QStringLiteral("light"));
    const QCommandLineOption shotOption(QStringLiteral("screenshot"), QStringLiteral("Save a PNG and quit"),
                                        QStringLiteral("file"));
    parser.addOption(themeOption);
    parser.addOption(shotOption);
    parser.process(app);

    const QString mode = parser.value(themeOption);
    if (mode != QStringLiteral("light") && mode != QStringLiteral("dark")) {
        std::fprintf(stderr, "--theme must be light or dark\n");
        return 2;
    }

    ql::ui::MemoryThemeStore store;
    ql::platform::FakeColorSchemeSource colorScheme(false);
    ql::ui::ThemeModeStorage storage(store);
    ql::ui::ThemeModeProvider modes(storage);
    ql::ui::ThemeProvider theme(storage, modes, colorScheme);
    ql::ui::ThemeProvider::setInstance(&theme);
    theme.setThemeMode(mode);
    ql::ui::QLMessageBar::instance().setDefaults(QColor::fromRgba(theme.theme()->data().primaryColor));

    // The components' own texts in English.
    ql::MemoryLanguageStore languageStore;
    ql::Language language(languageStore);
    ql::Localization localization(language, {QStringLiteral("en-US")});
    ql::Localization::setInstance(&localization);

    g_previousHandler = qInstallMessageHandler(countWarnings);
    qml_register_types_Quillorane_UiToolkit();
    qml_register_types_Quillorane_Localization();
    QQmlApplicationEngine engine;
    ql::configureQmlEngine(engine);
    engine.load(QUrl(QStringLiteral("qrc:/gallery/Gallery.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return 1;

    const QString shot = parser.value(shotOption);
    if (!shot.isEmpty()) {
        // Let the bars finish sliding in and the canvases paint.
        QTimer::singleShot(1500, window, [window, shot] {
            const QImage image = window->grabWindow();
            if (image.isNull() || !image.save(shot)) {
                std::fprintf(stderr, "Could not save %s\n", qPrintable(shot));
                QCoreApplication::exit(1);
                return;
            }
            QCoreApplication::exit(g_warnings == 0 ? 0 : 3);
        });
    }
    return app.exec();
}
