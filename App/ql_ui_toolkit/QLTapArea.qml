import QtQuick
import Quillorane.UiToolkit

// A tappable area the keyboard reaches as well: Tab stops on it while it is enabled, Space, Return and
// Enter act as a click (`clicked` with no mouse event), and a ring marks it while it has the focus.
MouseArea {
    id: root

    property alias focusRadius: ring.radius
    property alias focusOutset: ring.outset

    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.onPressAction: root.clicked(null)

    Keys.onPressed: function (event) {
        if (event.key !== Qt.Key_Space && event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
            return
        event.accepted = true
        if (!event.isAutoRepeat && root.enabled)
            root.clicked(null)
    }

    QLFocusRing {
        id: ring
        outset: -1
    }
}
