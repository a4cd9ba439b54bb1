import QtQuick
import Quillorane.UiToolkit

// The popup of QLDialogs.showCustomSizeDialog: the content stands centred at its own size.
QLDialogPopup {
    id: root

    property Item content: null

    // The content keeps its own size, whether it gives one as implicit or as explicit size.
    width: content ? Math.max(content.width, content.implicitWidth) : 0
    height: content ? Math.max(content.height, content.implicitHeight) : 0
    contentItem: content
}
