#pragma once

// The set-up of the toolkit's Qt Quick tests: the theme the components read (light desktop, nothing
// stored), the English texts and a journalling analytics back-end, before the QML tests run.

#include "kernel/qml_setup.h"
#include "kit/patience.h"
#include "platform/color_scheme/fake_color_scheme_source.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/theme_providers.h"

#include <QQmlEngine>
#include <QStringList>
#include <QtQuickTest>

#include <memory>

void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();

namespace ql_ui_test {

using namespace Qt::StringLiterals;

/// What reached the analytics recorder, in order, with the notes the QML tests add in between.
inline QStringList& journal()
{
    static QStringList entries;
    return entries;
}

/// An analytics back-end behind the real facade: it writes every call into the journal.
class JournalRecorder final : public ql::QLAnalyticsRecorder {
public:
    QCoro::Task<void> logEvent(QString name, std::optional<QVariantMap> parameters) override
    {
        journal().append(u"event "_s + name + (parameters ? u" with parameters"_s : QString()));
        co_return;
    }
    QCoro::Task<void> setUserProperty(QString name, QString value) override
    {
        journal().append(u"property "_s + name + u'=' + value);
        co_return;
    }
    QCoro::Task<void> trackScreen(QString name) override
    {
        journal().append(u"screen "_s + name);
        co_return;
    }
};

/// The journal as QML sees it (`import Quillorane.TestSupport`): one instance per engine over the one
/// journal.
class AnalyticsJournal : public QObject {
    Q_OBJECT

public:
    Q_INVOKABLE QStringList entries() const { return journal(); }
    Q_INVOKABLE void note(const QString& entry) { journal().append(entry); }
    Q_INVOKABLE void clear() { journal().clear(); }
};

/// The test kit's patience as QML sees it (`TestPatience.ms`): the time every tryCompare and tryVerify allows.
class TestPatience : public QObject {
    Q_OBJECT
    Q_PROPERTY(int ms READ ms CONSTANT)

public:
    int ms() const { return ql::test::patienceMs(); }
};

/// Builds the theme the components read (light desktop, nothing stored), the English texts and the
/// journalling analytics back-end before the QML tests run.
class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        ql::QLAnalytics::initialize({std::make_shared<JournalRecorder>()});
        qmlRegisterSingletonType<AnalyticsJournal>("Quillorane.TestSupport", 1, 0, "AnalyticsJournal",
                                                   [](QQmlEngine*, QJSEngine*) -> QObject* { return new AnalyticsJournal; });
        qmlRegisterSingletonType<TestPatience>("Quillorane.TestSupport", 1, 0, "TestPatience",
                                               [](QQmlEngine*, QJSEngine*) -> QObject* { return new TestPatience; });
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        m_language = std::make_unique<ql::Language>(m_languageStore);
        m_localization = std::make_unique<ql::Localization>(*m_language, QStringList {QStringLiteral("en-US")});
        ql::Localization::setInstance(m_localization.get());
        m_colorScheme = std::make_unique<ql::platform::FakeColorSchemeSource>(false);
        m_storage = std::make_unique<ql::ui::ThemeModeStorage>(m_store);
        m_modes = std::make_unique<ql::ui::ThemeModeProvider>(*m_storage);
        m_theme = std::make_unique<ql::ui::ThemeProvider>(*m_storage, *m_modes, *m_colorScheme);
        ql::ui::ThemeProvider::setInstance(m_theme.get());
    }
    void qmlEngineAvailable(QQmlEngine* engine) { ql::configureQmlEngine(*engine); }

private:
    ql::ui::MemoryThemeStore m_store;
    ql::MemoryLanguageStore m_languageStore;
    std::unique_ptr<ql::Language> m_language;
    std::unique_ptr<ql::Localization> m_localization;
    std::unique_ptr<ql::platform::FakeColorSchemeSource> m_colorScheme;
    std::unique_ptr<ql::ui::ThemeModeStorage> m_storage;
    std::unique_ptr<ql::ui::ThemeModeProvider> m_modes;
    std::unique_ptr<ql::ui::ThemeProvider> m_theme;
};

} // namespace ql_ui_test
