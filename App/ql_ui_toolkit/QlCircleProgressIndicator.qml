import QtQuick
import Quillorane.UiToolkit

// A spinner filling the box of the given width and height, with a stroke of 4.
QLCircularProgressIndicator {
    strokeWidth: 4
    minimumSize: 0
}
