import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// The debug-logging switch. Absent (an empty placeholder) while the organisation forces debug logging.
Item {
    id: root
    required property var pageState

    implicitWidth: 360
    implicitHeight: visible ? row.implicitHeight : 0
    visible: root.pageState.verboseRowVisible

    QLSwitchListRow {
        id: row
        objectName: "verbose-logging-toggle-tile"
        width: root.width
        title: Localization.l10n.debugLogging
        subtitle: Localization.l10n.debugLoggingSubtitle
        value: root.pageState.verboseLogging
        changeAction: function (value) { root.pageState.setVerboseLogging(value) }
    }
}
