import QtQuick
import Quillorane.UiToolkit

// The popup of QLDialogs.showCustomSizeDialog: the content stands centred at its own size.
QLDialogPopup {
    id: root

    property Item content: null

    contentItem: content
}
