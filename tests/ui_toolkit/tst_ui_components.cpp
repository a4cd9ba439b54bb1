#include "kernel/qml_setup.h"
#include "platform/color_scheme/fake_color_scheme_source.h"
#include "ql_ui_toolkit/theme_providers.h"

#include <QQmlEngine>
#include <QtQuickTest>

#include <memory>

void qml_register_types_Quillorane_UiToolkit();

namespace {

/// Builds the theme the components read (light desktop, nothing stored) before the QML tests run.
class Setup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        qml_register_types_Quillorane_UiToolkit();
        m_colorScheme = std::make_unique<ql::platform::FakeColorSchemeSource>(false);
        m_storage = std::make_unique<ql::ui::ThemeModeStorage>(m_store);
        m_modes = std::make_unique<ql::ui::ThemeModeProvider>(*m_storage);
        m_theme = std::make_unique<ql::ui::ThemeProvider>(*m_storage, *m_modes, *m_colorScheme);
        ql::ui::ThemeProvider::setInstance(m_theme.get());
    }
    void qmlEngineAvailable(QQmlEngine* engine) { ql::configureQmlEngine(*engine); }

private:
    ql::ui::MemoryThemeStore m_store;
    std::unique_ptr<ql::platform::FakeColorSchemeSource> m_colorScheme;
    std::unique_ptr<ql::ui::ThemeModeStorage> m_storage;
    std::unique_ptr<ql::ui::ThemeModeProvider> m_modes;
    std::unique_ptr<ql::ui::ThemeProvider> m_theme;
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(tst_ui_components, Setup)
#include "tst_ui_components.moc"
