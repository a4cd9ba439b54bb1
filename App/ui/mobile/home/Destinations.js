.pragma library

// The three tab destinations of every navigation form, in order: Home, Comms, Settings.
function getNavigationDestinations(l10n) {
    return [
        { label: l10n.navHome, icon: "qrc:/qt/qml/Quillorane/Home/assets/svgs/nav_home.svg" },
        { label: l10n.navComms, icon: "qrc:/qt/qml/Quillorane/Home/assets/svgs/nav_comms.svg" },
        { label: l10n.navSettings, icon: "qrc:/qt/qml/Quillorane/UiToolkit/icons/settings.svg" }
    ]
}
