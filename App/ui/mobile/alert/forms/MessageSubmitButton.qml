import QtQuick
import Quillorane.UiToolkit

// The forms' send button: a spinner in place of the label while `loading`, presses then ignored.
QLLoadingButton {
    objectName: "Auto_Button_send-message"
}
