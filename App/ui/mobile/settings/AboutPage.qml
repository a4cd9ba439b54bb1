import QtQuick
import Quillorane.Localization
import Quillorane.Settings
import Quillorane.UiToolkit

// "/about": the logo, the terms of use and privacy notice, and the version, whose row hides the way
// into the developer tools (five taps within a second).
SettingsPageFrame {
    id: root
    objectName: "aboutPage"
    title: Localization.l10n.aboutTitle

    property alias pageState: pageState
    // Asked for by the hidden gesture; the dialog opens through the tools' seam.
    signal developerToolsRequested()
    onDeveloperToolsRequested: DeveloperToolsSeam.open(root)

    AboutPageState { id: pageState }

    QLSvg {
        objectName: "aboutLogo"
        // Clear of the window's edges.
        x: 32
        width: parent.width - 64
        height: 200
        source: QLTheme.dark ? "qrc:/qt/qml/Quillorane/Login/assets/svgs/logo-dark.svg"
                             : "qrc:/qt/qml/Quillorane/Login/assets/svgs/logo-light.svg"
    }
    SettingsDivider { width: parent.width }
    SettingsListRow {
        objectName: "aboutTerms"
        width: parent.width
        title: Localization.l10n.termsTitle
        forwardArrow: true
        onTapped: pageState.openTerms()
    }
    SettingsListRow {
        objectName: "aboutPrivacy"
        width: parent.width
        title: Localization.l10n.privacyTitle
        forwardArrow: true
        onTapped: pageState.openPrivacy()
    }
    Item {
        width: 1
        height: {
            const space = QLTheme.theme.value("divider", "space")
            return space === undefined ? 16 : space
        }
    }
    QLHiddenFeature {
        objectName: "aboutVersionGesture"
        width: parent.width
        height: versionRow.implicitHeight
        action: function () { root.developerToolsRequested() }
        SettingsListRow {
            id: versionRow
            objectName: "aboutVersion"
            width: root.width
            tappable: false
            title: Localization.l10n.version
            trailingText: QLBidi.ltr(pageState.version)
        }
    }
}
