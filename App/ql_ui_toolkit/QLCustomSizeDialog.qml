import QtQuick
import Quillorane.UiToolkit

// The popup of QLDialogs.showCustomSizeDialog: the content stands centred at its own size. It sits in
// a holder, so the popup never sizes it: a content that narrows (a window made smaller while the
// dialog is open) narrows the dialog too.
QLDialogPopup {
    id: root

    property Item content: null

    width: content ? content.width : 0
    height: content ? content.height : 0
    dialogContent: content
    contentItem: Item {
        id: holder
    }
    onContentChanged: {
        if (content)
            content.parent = holder
    }
}
