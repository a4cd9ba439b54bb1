import QtQuick
import QtQuick.Window
import Quillorane.UiToolkit

// Every toolkit component in the current theme, for screenshots. Developer-only: no route leads here.
Window {
    id: window
    width: 1280
    // Tall enough for every section, so a screenshot cuts nothing off.
    height: appBar.height + content.height + 72
    visible: true
    title: "Quillorane component gallery"
    color: QLTheme.theme.colors.scaffoldBackground

    readonly property var theme: QLTheme.theme
    readonly property string iconPng: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABgAAAAYCAYAAADgdz34AAAAOklEQVR4nGOotr/4nxQ8O+EFSZhh1IJRC0aABdgA1SzAByi2gBgwasEQt4DmqYgu+WB4FBWjFgx+CwD0mGXdH3IBOQAAAABJRU5ErkJggg=="

    component Heading: Text {
        font: window.theme.font("titleMedium")
        color: window.theme.textColor("titleMedium")
    }

    QLAppBar {
        id: appBar
        width: parent.width
        title: "Component gallery (" + QLTheme.mode + ")"
        canGoBack: true
        actions: [
            QLButton { objectName: "helpAction"; kind: "text"; text: "Help" }
        ]
    }

    Flickable {
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: content.height + 40
        clip: true

        Column {
            id: content
            x: 24
            y: 16
            width: parent.width - 48
            spacing: 18

            Heading { text: "Colours" }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: ["primary", "onPrimary", "primaryContainer", "secondary", "secondaryContainer",
                            "error", "errorContainer", "surface", "onSurface", "outline", "outlineVariant",
                            "dialogBackground", "drawerBackground", "divider", "disabled"]
                    delegate: Rectangle {
                        width: 78
                        height: 44
                        radius: 6
                        color: window.theme.colors[modelData]
                        border.color: window.theme.colors.divider
                        Text {
                            anchors.bottom: parent.bottom
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData
                            font.pixelSize: 8
                            color: window.theme.dark ? "white" : "black"
                            style: Text.Outline
                            styleColor: window.theme.dark ? "black" : "white"
                        }
                    }
                }
            }

            Heading { text: "Text styles" }
            Flow {
                width: parent.width
                spacing: 14
                Repeater {
                    model: ["headlineSmall", "titleLarge", "titleMedium", "titleSmall", "labelLarge",
                            "labelMedium", "labelSmall", "bodyLarge", "bodyMedium", "bodySmall"]
                    delegate: Text {
                        text: modelData
                        font: window.theme.font(modelData)
                        color: window.theme.textColor(modelData)
                    }
                }
            }

            Heading { text: "Buttons" }
            Row {
                spacing: 12
                QLButton { kind: "elevated"; text: "Elevated" }
                QLButton { kind: "elevated"; text: "Disabled"; enabled: false }
                QLButton { kind: "outlined"; text: "Outlined" }
                QLButton { kind: "outlined"; text: "Error"; error: true }
                QLButton { kind: "text"; text: "Text button" }
                QLAsyncButton { kind: "elevated"; text: "Busy"; busy: true; pressAction: function () {} }
                QLAsyncButton { kind: "outlined"; text: "No action" }
                QLFilledButton { text: "Filled"; width: 140 }
                QLLoadingButton { text: "Loading"; loading: true }
            }
            Row {
                spacing: 16
                QLToolboxButton {
                    size: 100
                    label: "Check in"
                    colors: ["#FF1D64E8", "#FF5E90EF", "#FF9B98D8"]
                    Text { anchors.centerIn: parent; text: "\u2713"; color: "white"; font.pixelSize: 32 }
                }
                QLToolboxButton {
                    size: 100
                    label: "Messages"
                    colors: ["#FF237804", "#FF5FB43B"]
                    badgeContent: Component { Text { text: "3"; font.pixelSize: 12 } }
                    Text { anchors.centerIn: parent; text: "\u2709"; color: "white"; font.pixelSize: 32 }
                }
                QLToolboxButton {
                    size: 100
                    label: "Busy tile"
                    colors: ["#FFB3261E", "#FFF2B8B5"]
                    busy: true
                }
                Base64ToolboxButton {
                    size: 100
                    label: "Organisation button from a base64 icon"
                    image: window.iconPng
                }
                QLFloatingActionButton {
                    caption: "New"
                    icon: Component { Text { text: "+"; color: "white"; font.pixelSize: 26 } }
                }
                QLFloatingActionButton {
                    caption: "Disabled"
                    enabled: false
                    icon: Component { Text { text: "+"; color: "white"; font.pixelSize: 26 } }
                }
            }

            Heading { text: "Progress" }
            Row {
                spacing: 20
                QLCircularProgressIndicator { value: 0.25; backgroundColor: window.theme.colors.primaryContainer; width: 48; height: 48 }
                QLCircularProgressIndicator { value: 0.7; width: 48; height: 48 }
                QLCircularProgressIndicator { width: 48; height: 48 }
                QlCircleProgressIndicator { width: 28; height: 28 }
                QlProgressIndicator {}
                QLLoading {
                    width: 220
                    height: 80
                    loading: true
                    Rectangle {
                        anchors.fill: parent
                        color: window.theme.colors.primaryContainer
                        Text { anchors.centerIn: parent; text: "Content under the overlay"; color: window.theme.colors.onPrimaryContainer }
                    }
                }
            }

            Heading { text: "Gradient cards" }
            Row {
                spacing: 18
                Repeater {
                    model: [
                        { label: "Plain" }, { label: "Selected", selected: true },
                        { label: "Highlighted", highlight: true }, { label: "Dimmed", dimmed: true },
                        { label: "Variant", variant: true }
                    ]
                    delegate: GradientCard {
                        width: 200
                        height: 90
                        selected: modelData.selected === true
                        highlightBorder: modelData.highlight === true
                        dimmed: modelData.dimmed === true
                        variantBackground: modelData.variant === true
                        Text {
                            anchors.centerIn: parent
                            text: modelData.label
                            font: window.theme.font("titleMedium")
                            color: window.theme.textColor("titleMedium")
                        }
                    }
                }
            }

            Heading { text: "Load-more list" }
            LoadMore {
                width: 420
                height: 120
                clip: true
                loading: true
                items: ["Alert one", "Alert two", "Alert three", "Alert four", "Alert five", "Alert six",
                        "Alert seven", "Alert eight", "Alert nine", "Alert ten"]
                delegate: Text {
                    width: 420
                    height: 28
                    text: modelData
                    font: window.theme.font("bodyLarge")
                    color: window.theme.textColor("bodyLarge")
                }
                Component.onCompleted: positionViewAtEnd()
            }
            Heading { text: "Message bars (normal, status, error, undo)" }
            Grid {
                columns: 2
                spacing: 8
                Repeater {
                    model: [
                        { text: "A normal toast on the primary colour", color: QLMessageBar.defaultBackground },
                        { text: "Saved", color: Toast.colorFor(ToastType.Status) },
                        { text: "Something went wrong", color: Toast.colorFor(ToastType.Error) },
                        { text: "Sending response (Yes)", color: window.theme.colors.primary, undo: true }
                    ]
                    // Each bar stands inside its own box, with the bar's margin around it.
                    delegate: Item {
                        width: 560
                        height: bar ? bar.height + 2 * bar.margin : 0
                        QLMessageBarView {
                            id: bar
                            // Shown in place, without the slide from the window's edge.
                            y: margin
                            text: modelData.text
                            color: modelData.color
                            undoBar: modelData.undo === true
                            undoTextColor: window.theme.colors.onPrimary
                        }
                    }
                }
            }

            Heading { text: "Date and time fields, hidden gesture" }
            Row {
                spacing: 18
                QLDateField {
                    label: "Start date (d/M/y)"
                    pattern: "d/M/y"
                    firstDate: QLDays.date(2024, 1, 1)
                    lastDate: QLDays.date(2026, 12, 31)
                    initialDate: QLDays.date(2024, 5, 5)
                }
                QLDateField {
                    label: "End date (y/M/d), incomplete"
                    pattern: "y/M/d"
                    errorLabel: "Enter a whole date"
                    firstDate: QLDays.date(2024, 1, 1)
                    lastDate: QLDays.date(2026, 12, 31)
                    initialDate: QLDays.date(2024, 5, 5)
                    Component.onCompleted: { state.edit("2024-05"); state.setFocused(false) }
                }
                QLTimeField { label: "Time"; initialHour: 9; initialMinute: 5 }
                QLHiddenFeature {
                    anchors.bottom: parent.bottom
                    Text { text: "Version 1.0 (tap five times)"; font: window.theme.font("bodyMedium"); color: window.theme.textColor("bodyMedium") }
                }
            }

            Heading { text: "Text areas" }
            Row {
                spacing: 18
                QLTextArea { width: 300; label: "Title"; text: "One line" }
                QLTextArea { width: 300; label: "Message"; multiLine: true; text: "Several lines\nof text\nshow three to five" }
            }

            Heading { text: "Dialogs" }
            Flow {
                width: parent.width
                spacing: 18
                QLCommonDialogContent {
                    icon: Component { Text { text: "\u26A0"; font.pixelSize: 22; color: window.theme.colors.error } }
                    titleText: "Leave the journey?"
                    message: "Your contacts will no longer see where you are."
                    secondaryLabel: "Stay"
                    primaryLabel: "Leave"
                }
                QLCommonDialogContent { message: "Your settings were saved." }
                QlResponsiveDialog {
                    title: "Choose a group"
                    cancelLabel: "Cancel"
                    availableWidth: 800
                    dialogWidth: 280
                    dialogHeight: 96
                    contentComponent: Component {
                        Column {
                            property var dialog
                            QLRadioListRow { width: 280; title: "Everyone"; value: 1; groupValue: 1 }
                            QLRadioListRow { width: 280; title: "Managers"; value: 2; groupValue: 1; controlSide: "trailing" }
                        }
                    }
                }
                QlResponsiveDialog {
                    title: "Narrow window"
                    availableWidth: 300
                    availableHeight: 200
                    contentComponent: Component {
                        Text { text: "Shown as a page"; font: window.theme.font("bodyLarge"); color: window.theme.textColor("bodyLarge"); padding: 16 }
                    }
                }
            }

            Heading { text: "HTML view" }
            Rectangle {
                width: 620
                height: 150
                radius: 8
                color: "transparent"
                border.color: window.theme.colors.outlineVariant
                QLWebView {
                    anchors.fill: parent
                    anchors.margins: 1
                    html: "<h3>Severe weather warning</h3><p>Stay indoors until <b>18:00</b>. Details at <a href=\"https://example.org/weather\">example.org/weather</a>.</p><ul><li>Charge your phone</li><li>Keep this app open</li></ul><p><a href=\"#end\">Jump to the end</a></p><p><a name=\"end\"></a>End of the message.</p>"
                }
            }

            Heading { text: "Selection rows, search bar, banner" }
            Row {
                spacing: 18
                Column {
                    QLRadioListRow { width: 260; title: "Yes"; value: "yes"; groupValue: "yes" }
                    QLRadioListRow { width: 260; title: "No"; value: "no"; groupValue: "yes" }
                    QLRadioListRow { width: 260; title: "Maybe (trailing)"; value: "maybe"; groupValue: "yes"; controlSide: "trailing" }
                    Row {
                        QLRadio { value: 1; groupValue: 1 }
                        QLRadio { value: 2; groupValue: 1 }
                        QLRadio { value: 3; groupValue: 1; enabled: false }
                    }
                }
                Column {
                    spacing: 6
                    QLSwitchListRow { width: 360; title: "Share my location"; value: true }
                    QLSwitchListRow { width: 360; title: "Check-in reminders"; value: false }
                    QLSwitchListRow { width: 360; title: "Alert sounds"; value: true; enforced: true }
                    QLSwitchListRow { width: 360; title: "Motion detection"; value: false; enforced: true }
                    QLSlider { width: 360; from: 0; to: 2; stepSize: 1; value: 1 }
                }
                Column {
                    spacing: 12
                    QLSearchBar { width: 300 }
                    BannerWidget {
                        width: 300
                        bannerHeight: 120
                        pages: [
                            Component { Rectangle { color: "#FF1D64E8"; Text { anchors.centerIn: parent; text: "Picture 1"; color: "white" } } },
                            Component { Rectangle { color: "#FF237804"; Text { anchors.centerIn: parent; text: "Picture 2"; color: "white" } } },
                            Component { Rectangle { color: "#FFB3261E"; Text { anchors.centerIn: parent; text: "Picture 3"; color: "white" } } }
                        ]
                    }
                }
            }

            Heading { text: "Small components" }
            Row {
                spacing: 18
                QLSvg { width: 40; height: 40; source: "qrc:/gallery/icon.svg" }
                QLSvg { width: 40; height: 40; source: "qrc:/gallery/icon.svg"; color: window.theme.colors.primary }
                QLSvg { width: 40; height: 40; source: "qrc:/gallery/icon.svg"; color: "#FFF69502" }
                OrangeOutlineText { text: "Pending" }
                RoundedTopCard {
                    width: 220
                    height: 90
                    padding: 16
                    Text { text: "Rounded top card"; font: window.theme.font("titleMedium"); color: window.theme.textColor("titleMedium") }
                }
                ContentPlaceholder { width: 320; opacity: 0.6 }
                ReleaseErrorWidget { width: 200; height: 90 }
                DotLine {}
            }
            Item { width: 1; height: 40 }
        }
    }
}
