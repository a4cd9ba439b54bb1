import QtQuick
import QtQuick.Templates as T
import Quillorane.UiToolkit
import Quillorane.Localization

// The toolkit's time picker: the hour and minute boxes (a tap chooses which one the dial sets), the
// day-period selector where the locale writes 12-hour times, and a clock dial; a tap or drag on the
// dial sets the hour, then the minute. The keyboard button switches to typing the hour and minute.
// Colours from the time-picker theme. `accepted(hour, minute)` on OK, the hour from 0 to 23.
QLDialogPopup {
    id: root

    property int hour: 0
    property int minute: 0
    // A locale name ("de", "ht"); empty for the application's.
    property string pickerLocale: ""
    // "hour" or "minute": what the dial sets.
    property string dialMode: "hour"
    property bool inputMode: false

    readonly property string localeName: pickerLocale.length > 0 ? pickerLocale : Localization.localeName
    readonly property bool use24Hour: PickerLocale.uses24HourClock(localeName)
    readonly property var dayPeriods: PickerLocale.dayPeriods(localeName)
    readonly property bool afternoon: hour >= 12
    readonly property var theme: QLTheme.theme

    signal accepted(int hour, int minute)

    function two(n) { return (n < 10 ? "0" : "") + n }
    function shownHour() { return use24Hour ? two(hour) : String(hour % 12 === 0 ? 12 : hour % 12) }
    function themed(property, states, fallback) {
        const c = theme.color("timePicker", property, states)
        return c.valid ? c : fallback
    }
    function setAfternoon(pm) {
        if (pm !== afternoon)
            hour = (hour + 12) % 24
    }
    // The dial's value at a point of the dial (its centre at `c`): the hour or the minute under it.
    function dialValue(x, y, c) {
        const angle = (Math.atan2(x - c, c - y) + 2 * Math.PI) % (2 * Math.PI)
        if (dialMode === "minute")
            return Math.round(angle / (Math.PI / 30)) % 60
        const position = Math.round(angle / (Math.PI / 6)) % 12
        if (!use24Hour)
            return position + (afternoon ? 12 : 0)
        const inner = Math.hypot(x - c, y - c) < dial.innerRadius + (dial.outerRadius - dial.innerRadius) / 2
        return position + (inner ? 12 : 0)
    }
    function dialSet(x, y, released) {
        const value = dialValue(x, y, dial.width / 2)
        if (dialMode === "minute") {
            minute = value
        } else {
            hour = value
            if (released)
                dialMode = "minute"
        }
    }
    function acceptTyped() {
        const h = parseInt(hourInput.text, 10)
        const m = parseInt(minuteInput.text, 10)
        const maxHour = use24Hour ? 23 : 12
        const minHour = use24Hour ? 0 : 1
        if (isNaN(h) || isNaN(m) || h < minHour || h > maxHour || m < 0 || m > 59)
            return false
        hour = use24Hour ? h : (h % 12) + (afternoon ? 12 : 0)
        minute = m
        return true
    }

    component TimeBox: T.AbstractButton {
        id: box
        property bool selected: false
        width: 96
        height: 80
        contentItem: Text {
            textFormat: Text.PlainText
            text: box.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: root.theme.font("displayMedium")
            color: box.selected ? root.theme.colors.onPrimaryContainer : root.theme.colors.onSurface
        }
        background: Rectangle {
            radius: root.theme.value("timePicker", "radius") ?? 8
            color: box.selected ? root.theme.colors.primaryContainer : root.theme.colors.surfaceVariant
            border.width: 1
            border.color: root.themed("hourMinuteBorder", 0, root.theme.colors.outline)
        }
    }

    component TypedBox: T.TextField {
        id: typed
        width: 96
        height: 80
        horizontalAlignment: TextInput.AlignHCenter
        verticalAlignment: TextInput.AlignVCenter
        maximumLength: 2
        inputMethodHints: Qt.ImhDigitsOnly
        validator: IntValidator { bottom: 0; top: 59 }
        font: root.theme.font("displayMedium")
        color: root.theme.colors.onSurface
        selectByMouse: true
        background: Rectangle {
            readonly property int states: typed.activeFocus ? QLState.Focused : 0
            radius: root.theme.value("timePicker", "radius") ?? 8
            color: root.theme.colors.surfaceVariant
            border.width: root.theme.lineWidth("timePicker", "inputBorder", states)
            border.color: root.themed("inputBorder", states, root.theme.colors.outline)
        }
    }

    contentItem: Rectangle {
        objectName: "timePicker"
        implicitWidth: column.implicitWidth + 48
        implicitHeight: column.implicitHeight + 48
        radius: root.theme.value("dialog", "radius") ?? 28
        color: root.themed("background", 0, root.theme.colors.dialogBackground)

        QLRaisedSurface {
            z: -1
            anchors.fill: parent
            anchors.margins: -shadowMargin
            radius: parent.radius
            elevation: root.theme.value("dialog", "elevation") ?? 4
            shadowColor: root.theme.color("dialog", "shadow")
        }

        Column {
            id: column
            x: 24
            y: 24
            spacing: 20

            Row {
                spacing: 8
                anchors.horizontalCenter: parent.horizontalCenter

                TimeBox {
                    objectName: "hourBox"
                    visible: !root.inputMode
                    text: root.shownHour()
                    selected: root.dialMode === "hour"
                    onClicked: root.dialMode = "hour"
                }
                TypedBox {
                    id: hourInput
                    objectName: "hourInput"
                    visible: root.inputMode
                    text: root.shownHour()
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: ":"
                    font: root.theme.font("displayMedium")
                    color: root.theme.colors.onSurface
                }
                TimeBox {
                    objectName: "minuteBox"
                    visible: !root.inputMode
                    text: root.two(root.minute)
                    selected: root.dialMode === "minute"
                    onClicked: root.dialMode = "minute"
                }
                TypedBox {
                    id: minuteInput
                    objectName: "minuteInput"
                    visible: root.inputMode
                    text: root.two(root.minute)
                }

                // The day period, morning above afternoon.
                Rectangle {
                    objectName: "dayPeriod"
                    visible: !root.use24Hour
                    width: 52
                    height: 80
                    radius: root.theme.value("timePicker", "radius") ?? 8
                    color: "transparent"
                    border.width: 1
                    border.color: root.themed("dayPeriodBorder", 0, root.theme.colors.outline)
                    clip: true
                    Column {
                        anchors.fill: parent
                        anchors.margins: 1
                        Repeater {
                            model: 2
                            delegate: T.AbstractButton {
                                id: period
                                required property int index
                                readonly property bool selected: root.afternoon === (index === 1)
                                objectName: index === 0 ? "amButton" : "pmButton"
                                width: 50
                                height: 39
                                text: root.dayPeriods[index] ?? ""
                                onClicked: root.setAfternoon(index === 1)
                                contentItem: Text {
                                    textFormat: Text.PlainText
                                    text: period.text
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    font: root.theme.font("titleMedium")
                                    color: root.themed("dayPeriodText", 0, root.theme.colors.onSurface)
                                }
                                background: Rectangle {
                                    color: period.selected ? root.themed("dayPeriodSelected", 0, root.theme.colors.primaryContainer)
                                                           : "transparent"
                                }
                            }
                        }
                    }
                }
            }

            // The clock dial.
            Rectangle {
                id: dial
                objectName: "dial"
                readonly property real outerRadius: width / 2 - 24
                readonly property real innerRadius: outerRadius - 36
                readonly property real handAngle: root.dialMode === "minute" ? root.minute * Math.PI / 30
                                                                            : (root.hour % 12) * Math.PI / 6
                readonly property real handRadius: root.dialMode === "hour" && root.use24Hour && root.hour >= 12
                                                   ? innerRadius : outerRadius
                readonly property color handColor: root.themed("dialHand", 0, root.theme.colors.primary)
                visible: !root.inputMode
                anchors.horizontalCenter: parent.horizontalCenter
                width: 256
                height: 256
                radius: 128
                color: root.themed("dial", 0, root.theme.colors.surfaceVariant)

                Canvas {
                    id: hand
                    anchors.fill: parent
                    property real angle: dial.handAngle
                    property real length: dial.handRadius
                    property color color: dial.handColor
                    onAngleChanged: requestPaint()
                    onLengthChanged: requestPaint()
                    onColorChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        const c = width / 2
                        const x = c + length * Math.sin(angle)
                        const y = c - length * Math.cos(angle)
                        ctx.strokeStyle = color
                        ctx.fillStyle = color
                        ctx.lineWidth = 2
                        ctx.beginPath(); ctx.moveTo(c, c); ctx.lineTo(x, y); ctx.stroke()
                        ctx.beginPath(); ctx.arc(c, c, 4, 0, 2 * Math.PI); ctx.fill()
                        ctx.beginPath(); ctx.arc(x, y, 24, 0, 2 * Math.PI); ctx.fill()
                    }
                }

                Repeater {
                    model: root.dialMode === "minute" ? 12 : (root.use24Hour ? 24 : 12)
                    delegate: Text {
                        textFormat: Text.PlainText
                        required property int index
                        readonly property bool inner: index >= 12
                        readonly property real angle: (index % 12) * Math.PI / 6
                        readonly property real r: inner ? dial.innerRadius : dial.outerRadius
                        readonly property int value: root.dialMode === "minute" ? index * 5 : index
                        objectName: "dialLabel" + value
                        x: dial.width / 2 + r * Math.sin(angle) - width / 2
                        y: dial.height / 2 - r * Math.cos(angle) - height / 2
                        text: root.dialMode === "minute" ? root.two(value)
                              : root.use24Hour ? root.two(value) : String(value === 0 ? 12 : value)
                        font: inner ? root.theme.font("bodyMedium") : root.theme.font("bodyLarge")
                        color: root.theme.colors.onSurface
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    onPressed: mouse => root.dialSet(mouse.x, mouse.y, false)
                    onPositionChanged: mouse => { if (pressed) root.dialSet(mouse.x, mouse.y, false) }
                    onReleased: mouse => root.dialSet(mouse.x, mouse.y, true)
                }
            }

            Item {
                width: Math.max(dial.width, 240)
                height: 48
                T.AbstractButton {
                    objectName: "modeButton"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: 44
                    height: 44
                    padding: 10
                    onClicked: {
                        if (root.inputMode)
                            root.acceptTyped()
                        root.inputMode = !root.inputMode
                    }
                    contentItem: QLSvg {
                        source: "qrc:/qt/qml/Quillorane/UiToolkit/icons/" + (root.inputMode ? "clock" : "keyboard") + ".svg"
                        color: root.theme.colors.onSurfaceVariant
                    }
                    background: null
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    QLButton { objectName: "cancelButton"; kind: "text"; text: Localization.l10n.cancel; onClicked: root.close() }
                    QLButton {
                        objectName: "okButton"
                        kind: "text"
                        text: Localization.l10n.ok
                        onClicked: {
                            if (root.inputMode && !root.acceptTyped())
                                return
                            root.accepted(root.hour, root.minute)
                            root.close()
                        }
                    }
                }
            }
        }
    }
}
