import QtQuick
import Quillorane.Localization

Item {
    width: 400
    height: 100
    LayoutMirroring.enabled: Localization.layoutDirection === Qt.RightToLeft
    LayoutMirroring.childrenInherit: true

    Text {
        objectName: "heading"
        anchors.left: parent.left
        width: 100
        text: Localization.l10n.findOrgTip
    }
    Text {
        objectName: "count"
        text: Localization.l10n.everyNumDays(3)
    }
    Text {
        objectName: "day"
        text: Localization.l10n.dayLabel(new Date(2024, 2, 5).getDate())
    }
}
