import QtQuick
import QtQuick.Window
import Quillorane.UiToolkit

// Every toolkit component in the current theme, for screenshots. Developer-only: no route leads here.
Window {
    id: window
    width: 1280
    height: 1320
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
            QLButton { kind: "text"; text: "Help" }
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
                        { text: "Answer sent", color: window.theme.colors.primaryContainer, undo: true }
                    ]
                    delegate: Item {
                        width: 560
                        height: 72
                        QLMessageBarView {
                            text: modelData.text
                            color: modelData.color
                            undoBar: modelData.undo === true
                            undoLabel: "Undo"
                            undoTextColor: window.theme.colors.primary
                        }
                    }
                }
            }
            Item { width: 1; height: 40 }
        }
    }
}
