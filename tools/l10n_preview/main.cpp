// Renders Preview.qml with the L10n and QLChatL10n tables of the locales named on the command line and
// saves the window as a PNG. Needs a display (run it under Xvfb, see preview.sh).
#include "ql_localization/language_util.h"
#include "ql_localization/locale_id.h"
#include "ql_localization/lookup_l10n.h"
#include "ql_secure_messaging/l10n/lookup_ql_chat_l10n.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QQuickView>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <cstdio>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Builds one row per supported locale, in the order of the tag list, pairing a language's own name
// with its name in the language of the given table.
QVariantList pickerRows(const ql::L10n& l10n)
{
    QVariantList rows;
    for (const QString& tag : ql::supportedLocaleTags()) {
        // A tag without a known native name shows the tag itself, so the row is never dropped.
        rows.append(QVariantMap {
            {u"nativeName"_s, ql::LanguageUtil::languageCodeToNativeLanguage(tag).value_or(tag)},
            {u"translatedName"_s, ql::LanguageUtil::languageCodeToTranslatedLanguage(tag, l10n)},
        });
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Renders sample texts of the given locales and saves a PNG."_s);
    parser.addHelpOption();
    const QCommandLineOption out(u"out"_s, u"PNG file to write."_s, u"file"_s, u"l10n_preview.png"_s);
    parser.addOption(out);
    parser.addPositionalArgument(u"locales"_s, u"Locales to show, such as de fr_CA."_s);
    parser.process(app);
    const QStringList names = parser.positionalArguments();
    // showHelp prints the usage and ends the process with code 2, so nothing below runs with an
    // empty list.
    if (names.isEmpty())
        parser.showHelp(2);

    // These vectors own the tables, while the pages carry only raw pointers to them. They are
    // declared before the view and so outlive it. Growth moves the unique_ptrs, not the tables, so
    // earlier pointers stay valid.
    std::vector<std::unique_ptr<ql::L10n>> tables;
    std::vector<std::unique_ptr<ql::QLChatL10n>> chatTables;
    QVariantList pages;
    for (const QString& name : names) {
        const ql::LocaleId locale = ql::LocaleId::parse(name);
        // One unsupported name ends the whole run with code 2, before any window opens.
        if (!ql::isSupportedLocale(locale)) {
            std::fprintf(stderr, "unsupported locale: %s\n", qPrintable(name));
            return 2;
        }
        tables.push_back(ql::lookupL10n(locale));
        chatTables.push_back(ql::lookupQLChatL10n(locale));
        pages.append(QVariantMap {{u"l10n"_s, QVariant::fromValue<QObject*>(tables.back().get())},
                                  {u"chat"_s, QVariant::fromValue<QObject*>(chatTables.back().get())},
                                  {u"picker"_s, pickerRows(*tables.back())}});
    }

    QQuickView view;
    // Has to come before setSource, which creates the root object with these values.
    view.setInitialProperties({{u"pages"_s, pages}});
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setSource(QUrl(u"qrc:/l10n_preview/Preview.qml"_s));
    if (view.status() != QQuickView::Ready)
        return 1;
    view.show();

    const QString path = parser.value(out);
    // Stays 1 until a save succeeds, so closing the window early counts as a failure.
    int result = 1;
    // Two frames: the first may still lack glyphs that load late.
    int frames = 0;
    // The first swap makes the count 1 and requests another frame; the second makes it 2 and goes
    // on to the save. Using app as context runs the handler on its thread, even if rendering
    // happens on another. The captured locals stay alive because exec() blocks below.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &app, [&] {
        if (++frames < 2) {
            view.update();
            return;
        }
        // The zero timer moves the grab out of the signal handler and into the event loop.
        QTimer::singleShot(0, &app, [&] {
            result = view.grabWindow().save(path) ? 0 : 1;
            if (result == 0)
                std::printf("%s\n", qPrintable(path));
            app.quit();
        });
    });
    app.exec();
    return result;
}
