// Sample texts of each locale in `pages`: the language picker, a settings page, buttons, the tray
// menu, plural texts and the chat texts, side by side.
import QtQuick

Rectangle {
    id: root

    required property var pages

    width: content.width + 32
    height: content.height + 32
    color: "#eceff1"

    component Card: Rectangle {
        default property alias items: body.data
        property string title

        width: 300
        height: body.height + 24
        radius: 8
        color: "white"
        border.color: "#cfd8dc"

        Column {
            id: body
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 6

            Text {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: title
                font.pixelSize: 18
                font.bold: true
            }
        }
    }

    component Line: Text {
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.Wrap
        font.pixelSize: 14
    }

    component Button: Rectangle {
        property string label

        width: caption.implicitWidth + 24
        height: 32
        radius: 16
        color: "#1565c0"

        Text {
            id: caption
            anchors.centerIn: parent
            text: label
            color: "white"
            font.pixelSize: 13
        }
    }

    Row {
        id: content
        x: 16
        y: 16
        spacing: 24

        Repeater {
            model: root.pages

            Row {
                id: page

                required property var modelData
                readonly property var l10n: modelData.l10n
                readonly property var chat: modelData.chat

                // Right-to-left locales (ar, he, ur) see the whole page mirrored, as the app lays it out.
                LayoutMirroring.enabled: Qt.locale(l10n.localeName).textDirection === Qt.RightToLeft
                LayoutMirroring.childrenInherit: true
                spacing: 12

                Card {
                    title: page.l10n.language + "  (" + page.l10n.localeName + ")"

                    Line {
                        text: page.l10n.systemDefault
                        font.bold: true
                    }
                    Repeater {
                        model: page.modelData.picker

                        Column {
                            required property var modelData

                            width: parent.width

                            Line {
                                text: modelData.nativeName
                                font.pixelSize: 14
                            }
                            Line {
                                text: modelData.translatedName
                                font.pixelSize: 11
                                color: "#607d8b"
                            }
                        }
                    }
                }

                Column {
                    spacing: 12

                    Card {
                        title: page.l10n.settings

                        Line { text: page.l10n.accounts }
                        Line { text: page.l10n.language }
                        Line { text: page.l10n.theme }
                        Line { text: page.l10n.themeLight + " · " + page.l10n.themeDark; color: "#607d8b" }
                        Line { text: page.l10n.settingsNotificationsTitle }
                        Line { text: page.l10n.safetySettings }
                        Line { text: page.l10n.locationSettingsTitle }
                        Line { text: page.l10n.support }
                        Line { text: page.l10n.aboutTitle }
                        Line { text: page.l10n.logout; color: "#c62828" }
                    }

                    Card {
                        title: page.l10n.trayTooltip

                        Line { text: page.l10n.trayOpenApp }
                        Line { text: page.l10n.trayAbout }
                        Line { text: page.l10n.trayExit }
                        Flow {
                            width: parent.width
                            spacing: 6

                            Button { label: page.l10n.cancel }
                            Button { label: page.l10n.ok }
                            Button { label: page.l10n.save }
                            Button { label: page.l10n.retry }
                            Button { label: page.l10n.sosNow }
                            Button { label: page.l10n.replyNowResponse }
                            Button { label: page.l10n.customFormExitYes }
                        }
                    }

                    Card {
                        title: page.l10n.repeats

                        Line { text: page.l10n.everyNumDays(1) + " · " + page.l10n.everyNumDays(3) }
                        Line { text: page.l10n.everyNumWeeks(1) + " · " + page.l10n.everyNumWeeks(2) }
                        Line { text: page.l10n.attemptsRemainingTip(1) + " · " + page.l10n.attemptsRemainingTip(3) }
                        Line { text: page.l10n.numCalendars(0) + " · " + page.l10n.numCalendars(1) + " · " + page.l10n.numCalendars(4) }
                        Line { text: page.l10n.timeAgoMinutes(1) + " · " + page.l10n.timeAgoMinutes(5) }
                        Line { text: page.l10n.shiftStarting(page.l10n.hours(1), page.l10n.minutes(5)) }
                        Line { text: page.l10n.numFormErrors(1) + " · " + page.l10n.numFormErrors(2) }
                    }
                }

                Card {
                    title: page.chat.chatHomePageNavigationLabel

                    Line { text: page.chat.newChatTitle + " · " + page.chat.segmentedButtonChats + " · " + page.chat.segmentedButtonIncidents }
                    Line { text: page.chat.searchTextFieldHint; color: "#607d8b" }
                    Line { text: page.chat.selectUpToXPeople(99) + "  " + page.chat.userCountLabel(7, 99) }
                    Line { text: page.chat.chatWithX("Ann, Bob"); font.bold: true }
                    Line { text: page.chat.xInvitedXToTheChat("Ann", "Bob " + page.chat.andAdditionToJoinedMessage("Cy")) }
                    Line { text: page.chat.changedNameToX("Ann", "Ops") }
                    Line { text: page.chat.joinedChat("Cy") + " " + page.chat.youLeftChat }
                    Line { text: page.chat.appBarPeopleHeader(3) + " · " + page.chat.participantsHeader.toUpperCase() }
                    Line { text: page.chat.deliveredX(3, 5) + " · " + page.chat.readX(2, 5) + " · " + page.chat.readAtX("10:05") }
                    Line { text: page.chat.errorNoInternetConnection; color: "#c62828" }
                    Flow {
                        width: parent.width
                        spacing: 6

                        Button { label: page.chat.leaveChat }
                        Button { label: page.chat.resend }
                        Button { label: page.chat["delete"] }
                        Button { label: page.chat.errorRetry }
                    }
                }
            }
        }
    }
}
