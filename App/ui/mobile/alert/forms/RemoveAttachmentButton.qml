import QtQuick
import QtQuick.Controls
import Quillorane.Localization
import Quillorane.UiToolkit

// The small round remove button at the top right of an attachment (cancel icon, tooltip
// "Remove Attachment").
AbstractButton {
    id: root

    width: 22
    height: 22
    ToolTip.visible: hovered
    ToolTip.text: Localization.l10n.removeAttachmentHint
    contentItem: QLSvg {
        source: "qrc:/qt/qml/Quillorane/UiToolkit/icons/clear.svg"
        color: QLTheme.theme.colors.onSurface
    }
    background: Rectangle {
        radius: width / 2
        color: QLTheme.theme.colors.background
    }
}
