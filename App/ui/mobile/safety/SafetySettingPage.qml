import QtQuick
import QtQuick.Controls
import Quillorane.UiToolkit
import Quillorane.Localization
import Quillorane.Safety
import Quillorane.Router

// The page of "/safetySetting": the duress-code row (where it applies), the safety phone row and the
// emergency-location row (where it applies). Leaving asks the state's leave check through the router,
// whichever way the back action comes (app bar, keyboard or the mouse's back button).
Rectangle {
    id: root
    objectName: "SafetySettingPage"

    property string pageName: "SafetySettingPage"
    readonly property alias pageState: settingState

    color: QLTheme.theme.colors.scaffoldBackground

    SafetySettingPageState {
        id: settingState
    }

    Component.onCompleted: Qt.callLater(settingState.opened)
    // Leaving with the number still being edited stores it as the focus loss would.
    Component.onDestruction: {
        if (phoneField.edited)
            settingState.savePhoneNumber(phoneField.text)
    }

    Shortcut {
        sequences: [StandardKey.Back]
        onActivated: AppRouter.popPage()
    }

    QLAppBar {
        id: appBar
        width: parent.width
        title: Localization.l10n.safetySettings
        canGoBack: true
        onBackRequested: AppRouter.popPage()
    }

    component RowBox: Rectangle {
        width: 40
        height: 30
        radius: 5
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
    }

    component Card: Rectangle {
        width: parent ? parent.width : 0
        radius: 12
        color: QLTheme.theme.colors.surface
        border.width: 1
        border.color: QLTheme.theme.colors.outlineVariant
    }

    component Chevron: Text {
        textFormat: Text.PlainText
        text: LayoutMirroring.enabled ? "\u2039" : "\u203A"
        color: QLTheme.theme.colors.onSurfaceVariant
        font.pixelSize: 24
    }

    Flickable {
        id: scroller
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: rows.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        // A tap outside the fields takes the focus away (which stores the phone number).
        MouseArea {
            objectName: "safetySettingBackground"
            width: scroller.width
            height: Math.max(scroller.height, scroller.contentHeight)
            onPressed: root.forceActiveFocus()
        }

        Column {
            id: rows
            anchors.left: parent.left
            anchors.leftMargin: 16
            y: 16
            width: Math.min(scroller.width - 32, 720)

            // The duress code: whether one is set is all the row knows.
            Card {
                objectName: "duressCodeRow"
                visible: settingState.showDuressCode
                height: 56
                RowBox {
                    id: sosBox
                    objectName: "duressSosBox"
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    color: "#DC362E"
                    Text {
                        textFormat: Text.PlainText
                        anchors.centerIn: parent
                        text: "SOS"
                        color: "white"
                        font.bold: true
                        font.pixelSize: 11
                    }
                }
                Text {
                    objectName: "duressCodeLabel"
                    textFormat: Text.PlainText
                    anchors.left: sosBox.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    elide: Text.ElideRight
                    text: settingState.hasDuressCode ? Localization.l10n.clearDuressCodeBtnTitle
                                                     : Localization.l10n.createDuressCodeBtnTitle
                    color: QLTheme.theme.colors.onSurface
                    font: QLTheme.theme.font("bodyLarge")
                }
                QLTapArea {
                    id: duressCodeTap
                    objectName: "duressCodeTap"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        // A click takes the focus off a field (which stores it); a key press keeps it here,
                        // so the keyboard comes back to this row when the code's pages close.
                        if (!duressCodeTap.activeFocus)
                            root.forceActiveFocus()
                        settingState.tapDuressCode()
                    }
                }
            }
            Item {
                width: 1
                height: 20
                visible: settingState.showDuressCode
            }

            // The callback number with its country.
            Card {
                objectName: "safetyPhoneRow"
                height: phoneTop.height + 1 + phoneBottom.height
                Item {
                    id: phoneTop
                    width: parent.width
                    height: 56
                    RowBox {
                        id: phoneBox
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        color: "#5B57A3"
                        QLSvg {
                            anchors.centerIn: parent
                            width: 18
                            height: 18
                            source: "qrc:/qt/qml/Quillorane/UiToolkit/icons/call.svg"
                            color: "white"
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.left: phoneBox.right
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: Localization.l10n.phoneNumberTitle
                        color: QLTheme.theme.colors.onSurface
                        font: QLTheme.theme.font("bodyLarge")
                    }
                    Chevron {
                        id: phoneChevron
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "phoneCountryName"
                        textFormat: Text.PlainText
                        anchors.right: phoneChevron.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, parent.width / 2)
                        elide: Text.ElideRight
                        text: settingState.countryDisplayName(settingState.phoneCountryName, Localization.localeName)
                        color: QLTheme.theme.colors.onSurfaceVariant
                        font: QLTheme.theme.font("bodyMedium")
                    }
                    QLTapArea {
                        objectName: "phoneCountryTap"
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: function (mouse) {
                            // A press takes the keyboard out of the number field; by the keyboard the row keeps it,
                            // and gets it back when the country page closes.
                            if (mouse)
                                root.forceActiveFocus()
                            settingState.tapPhoneCountry()
                        }
                    }
                }
                Rectangle {
                    id: phoneDivider
                    anchors.top: phoneTop.bottom
                    x: 30
                    width: parent.width - 60
                    height: 1
                    color: "#1956C7"
                }
                Item {
                    id: phoneBottom
                    anchors.top: phoneDivider.bottom
                    width: parent.width
                    height: 56
                    // The prefix and the number are one number, read left to right in every language:
                    // mirrored, the prefix stood right of the number ("5550100 +44").
                    LayoutMirroring.enabled: false
                    LayoutMirroring.childrenInherit: true
                    Text {
                        id: phonePrefix
                        objectName: "phonePrefix"
                        textFormat: Text.PlainText
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        // Isolated left to right: with the system's language right to left, a text of
                        // no letters ("+1") reads from the right and shows "1+".
                        text: QLBidi.ltr(settingState.phonePrefix)
                        color: QLTheme.theme.colors.onSurface
                        font: QLTheme.theme.font("bodyLarge")
                    }
                    TextField {
                        id: phoneField
                        objectName: "phoneNumberField"
                        anchors.left: phonePrefix.right
                        anchors.leftMargin: 8
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        background: null
                        // Next to the prefix, whatever direction the keyboard types in.
                        horizontalAlignment: TextInput.AlignLeft
                        text: settingState.phoneNumber
                        placeholderText: Localization.l10n.addPhoneNumberPlaceholder
                        placeholderTextColor: QLTheme.theme.colors.onSurfaceVariant
                        color: QLTheme.theme.colors.onSurface
                        font: QLTheme.theme.font("bodyLarge")
                        maximumLength: 20
                        inputMethodHints: Qt.ImhDialableCharactersOnly
                        selectByMouse: true
                        // Typed since the last store.
                        property bool edited: false
                        onTextEdited: edited = true
                        onActiveFocusChanged: {
                            if (activeFocus)
                                return
                            edited = false
                            settingState.savePhoneNumber(text)
                        }
                    }
                }
            }
            Text {
                objectName: "safetyPhoneTip"
                textFormat: Text.PlainText
                width: parent.width
                topPadding: 8
                bottomPadding: 20
                leftPadding: 4
                rightPadding: 4
                wrapMode: Text.Wrap
                text: Localization.l10n.safetyPhoneNumberTip
                color: QLTheme.theme.colors.onSurfaceVariant
                font: QLTheme.theme.font("bodyMedium")
            }

            // The country the member is in, for routing emergency calls.
            Card {
                objectName: "emergencyLocationRow"
                visible: settingState.showCurrentCountry
                height: 56
                RowBox {
                    id: pinBox
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    color: "#4F5E7C"
                    QLSvg {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        source: "qrc:/qt/qml/Quillorane/Safety/assets/svgs/safety/pin_drop.svg"
                        color: "white"
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.left: pinBox.right
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: Localization.l10n.emergencyLocationTitle
                    color: QLTheme.theme.colors.onSurface
                    font: QLTheme.theme.font("bodyLarge")
                }
                Chevron {
                    id: countryChevron
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "emergencyCountryName"
                    textFormat: Text.PlainText
                    anchors.right: countryChevron.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width / 2)
                    elide: Text.ElideRight
                    text: settingState.countryDisplayName(settingState.emergencyCountryName, Localization.localeName)
                    color: QLTheme.theme.colors.onSurfaceVariant
                    font: QLTheme.theme.font("bodyMedium")
                }
                QLTapArea {
                    objectName: "emergencyCountryTap"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: function (mouse) {
                        // A press takes the keyboard out of the number field; by the keyboard the row keeps it,
                        // and gets it back when the country page closes.
                        if (mouse)
                            root.forceActiveFocus()
                        settingState.tapEmergencyCountry()
                    }
                }
            }
            Text {
                objectName: "emergencyLocationTip"
                textFormat: Text.PlainText
                visible: settingState.showCurrentCountry
                width: parent.width
                topPadding: 8
                leftPadding: 4
                rightPadding: 4
                wrapMode: Text.Wrap
                text: Localization.l10n.emergencyLocationTip
                color: QLTheme.theme.colors.onSurfaceVariant
                font: QLTheme.theme.font("bodyMedium")
            }
        }
    }

    // The mouse's back button leaves as the app bar's back does.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onPressed: AppRouter.popPage()
    }
}
