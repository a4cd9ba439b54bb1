import QtQuick
import Quillorane.UiToolkit

// An elevated button whose label spans the full width on one line, cut with an ellipsis.
QLButton {
    property var pressAction: null
    kind: "elevated"
    onClicked: if (typeof pressAction === "function") pressAction()
}
