/*
 * Wires a session, theme and language from in-memory or temporary stores, then builds the home
 * tab's QML over a provider container fed from the fields of one struct. A test makes a
 * HomeTabWorld, sets those fields, calls start() to build the container and hand it to QML, and
 * then show() to build engine, window and tab. After that items() and item() search the visual
 * tree of the loaded tab. start() has to come before show(), as the tab's bindings read the
 * container. Teardown runs from the QML side down to the storage.
 */
#pragma once

// The home tab in a real QML engine: English texts, the light or dark theme, and a container whose
// neighbours are set by the test (properties, session settings, inbox, switches). The tab is loaded as
// `HomeTab.qml` in a window of the given width.

#include "core/device_management/device_management_providers.h"
#include "core/http_client/session_providers.h"
#include "core/location/location_services.h"
#include "data/models/mappers/message_mapper.h"
#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "kit/task_outcome.h"
#include "platform/color_scheme/fake_color_scheme_source.h"
#include "ql_local_storage/box_cipher.h"
#include "ql_local_storage/box_store.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_localization/language.h"
#include "ql_localization/language_store.h"
#include "ql_localization/localization.h"
#include "ql_ui_toolkit/theme_providers.h"
#include "ui/mobile/alert/message_list.h"
#include "ui/mobile/home/home_logo.h"
#include "ui/mobile/home/home_notifier.h"
#include "ui/mobile/home/home_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

// These are the registration functions Qt's build tools write for each QML module. They have to be
// declared at global scope: inside ql::test they would name other functions and fail to link.
void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Home();
void qml_register_types_Quillorane_AlertComponents();
void qml_register_types_Quillorane_AlertForms();
void qml_register_types_Quillorane_DesktopPages();

namespace ql::test {

/// An alert as the inbox holds it.
inline data::MessageDetailEntityPtr alert(const QString& id, bool read = false, bool priority = false, bool ittl = false,
                                          std::optional<qint64> createdAt = std::nullopt)
{
    // The alert goes through the JSON model and its mapper instead of being filled in directly, so
    // keys left out here get the mapper's own defaults.
    nlohmann::ordered_json model = {
        {"id", id.toStdString()},
        {"title", "Alert " + id.toStdString()},
        {"body", "The main building is closed until further notice. Use the north entrance."},
        {"priority", priority},
        {"ittl", ittl},
    };
    // An unread alert has no state object at all, rather than one saying false.
    if (read)
        model["state"] = {{"read", true}};
    if (createdAt)
        model["createdAt"] = *createdAt;
    return data::toEntity(data::MessageDetailModel::fromJson(model));
}

/// Everything the tab needs, made once per test function.
struct HomeTabWorld {
    HomeTabWorld()
    {
        registerTypes();
        // The folder is set before the box is opened, and it is this object's own temporary
        // folder, so nothing stored passes from one test function to the next.
        boxStore.setFolder(boxFolder.path());
        box = boxStore.open(KeyValueStorage::boxName(), std::make_shared<const BoxCipher>(QByteArray(32, 'k')));
        storage = std::make_shared<KeyValueStorage>(box);
        language = std::make_unique<Language>(languageStore);
        localization = std::make_unique<Localization>(*language, QStringList {QStringLiteral("en-US")});
        // Only a plain pointer is handed over; the unique_ptr keeps the ownership.
        Localization::setInstance(localization.get());
        themeStorage = std::make_unique<ui::ThemeModeStorage>(themeStore);
        modes = std::make_unique<ui::ThemeModeProvider>(*themeStorage);
        theme = std::make_unique<ui::ThemeProvider>(*themeStorage, *modes, colorScheme);
        ui::ThemeProvider::setInstance(theme.get());
    }

    ~HomeTabWorld()
    {
        // The order matters. The tab is deleted while its engine lives, and the container is
        // withdrawn and destroyed only after window and engine, so no binding asks a container
        // that is gone. Without a successful show() the pointer is null and the delete does
        // nothing.
        delete tab;
        window.reset();
        engine.reset();
        setQmlProviderContainer(nullptr);
        container.reset();
        // The container's overrides hand out the storage, so it went first; storage and box are
        // let go before the store closes its boxes.
        storage.reset();
        box.reset();
        boxStore.closeAll();
    }

    static void registerTypes()
    {
        // A static local is initialised once per process, so the worlds of later test functions
        // skip the registration.
        static const bool done = [] {
            qml_register_types_Quillorane_UiToolkit();
            qml_register_types_Quillorane_Localization();
            qml_register_types_Quillorane_AlertComponents();
            qml_register_types_Quillorane_AlertForms();
            qml_register_types_Quillorane_DesktopPages();
            qml_register_types_Quillorane_Home();
            return true;
        }();
        Q_UNUSED(done);
    }

    /// Makes the container: the notifier holds `properties` (none while loading when `loading`).
    void start(std::optional<home::HomeIconProperties> properties, bool loading = false)
    {
        // The overrides that capture `this` read the fields when a provider is built, not when
        // start() is called. A field changed after that is not seen by a provider that already has
        // its value.
        std::vector<Override> overrides {
            session::keyValueStorageProvider.overrideWith([this](Ref&) { return storage; }),
            home::sessionOrgSettingsProvider.overrideWith([this](Ref&) { return sessionSettings; }),
            location::organizationEnabledAutoCheckInProvider.overrideWith([this](Ref&) { return autoCheckInByOrganization; }),
            location::locationSettingsHasErrorProvider.overrideWith([this](Ref&) { return settingsError; }),
            home::organizationLogoFileProvider.overrideWithValue(std::nullopt),
            alerts::messageListProvider.overrideWith(
                [this](Ref& ref) { return std::make_shared<alerts::MessageList>(ref, inbox); }),
            home::homeNotifierProvider.overrideWith([properties, loading](Ref& ref) {
                // Publishing nullopt and publishing nothing differ: the first is a load that ended
                // without properties, the second one that has not ended.
                auto notifier = std::make_shared<home::HomeNotifier>(ref);
                if (!loading)
                    notifier->publish(properties);
                return notifier;
            }),
        };
        // The extra overrides are copied here, so they must be filled in before start().
        overrides.insert(overrides.end(), extraOverrides.begin(), extraOverrides.end());
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        // Run to its end before QML gets the container, so the tab never sees it half done.
        run(container->read(device_management::deviceManagementProvider)->configureDeviceManagement());
        setQmlProviderContainer(container.get());
    }

    /// Loads the tab into a window `width` wide; false when it does not build.
    bool show(int width, int height = 900)
    {
        // A repeated call, say with another width, starts afresh. The old tab goes first because
        // assigning the new engine destroys the one it was created by.
        delete tab;
        tab = nullptr;
        window.reset();
        engine = std::make_unique<QQmlEngine>();
        configureQmlEngine(*engine);
        window = std::make_unique<QQuickWindow>();
        window->resize(width, height);
        QQmlComponent component(engine.get());
        // On the theme's background, as the routed pages are.
        component.setData("import QtQuick\nimport Quillorane.UiToolkit\nimport Quillorane.Home\n"
                          "Rectangle { color: QLTheme.theme.colors.background; HomeTab { anchors.fill: parent } }",
                          QUrl());
        // create() leaves the item to the caller, and setParentItem() sets only the visual parent,
        // so the tab is deleted by hand. The cast also gives null when the build failed.
        tab = qobject_cast<QQuickItem*>(component.create());
        if (!tab) {
            qWarning() << component.errorString();
            return false;
        }
        tab->setParentItem(window->contentItem());
        // The size is set once and not bound to the window: resizing the window later leaves the
        // tab as it is.
        tab->setSize(QSizeF(width, height));
        window->show();
        return true;
    }

    /// The visible items under the tab whose object name starts with `prefix`.
    /// Delegates have no object parent: the visual tree is searched, depth first.
    QList<QQuickItem*> items(const QString& prefix) const
    {
        // Needs a show() that returned true, since the search starts from the tab. It begins with
        // the children, so the root rectangle is never among the results.
        QList<QQuickItem*> found;
        collect(tab, prefix, found);
        return found;
    }

    QQuickItem* item(const QString& name) const
    {
        // Hidden items are included, so a test can find one and check that it is hidden. The
        // search matches prefixes, hence the exact comparison after it: asked for "tile", it
        // passes over "tileIcon". The first match in depth-first order wins.
        QList<QQuickItem*> found;
        collect(tab, name, found, false);
        for (QQuickItem* one : found) {
            if (one->objectName() == name)
                return one;
        }
        return nullptr;
    }

    static void collect(QQuickItem* from, const QString& prefix, QList<QQuickItem*>& found, bool visibleOnly = true)
    {
        // An item that does not match is still searched below, and a match is listed before its
        // own descendants.
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName().startsWith(prefix) && (!visibleOnly || child->isVisible()))
                found.append(child);
            collect(child, prefix, found, visibleOnly);
        }
    }

    // Declared ahead of the store, so it is destroyed after it and the files stay in place until
    // then.
    QTemporaryDir boxFolder;
    BoxStore boxStore;
    std::shared_ptr<Box> box;
    std::shared_ptr<KeyValueStorage> storage;
    std::optional<rest::QLOrganizationSettingsDto> sessionSettings;
    bool autoCheckInByOrganization = false;
    bool settingsError = false;
    alerts::MessageListValue inbox = alerts::MessageListValue::data({});
    /// More neighbours of the test's choice.
    std::vector<Override> extraOverrides;

    MemoryLanguageStore languageStore;
    std::unique_ptr<Language> language;
    std::unique_ptr<Localization> localization;
    ui::MemoryThemeStore themeStore;
    platform::FakeColorSchemeSource colorScheme {false};
    std::unique_ptr<ui::ThemeModeStorage> themeStorage;
    std::unique_ptr<ui::ThemeModeProvider> modes;
    std::unique_ptr<ui::ThemeProvider> theme;

    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    // Owned here despite being a plain pointer; null before the first successful show() and after
    // a failed one.
    QQuickItem* tab = nullptr;
};

} // namespace ql::test
