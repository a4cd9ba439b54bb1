import QtQuick
import Quillorane.UiToolkit

// A spinner of the given size with a stroke of 4.
QLCircularProgressIndicator {
    strokeWidth: 4
}
