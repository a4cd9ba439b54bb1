import QtQuick

// The page frame: the page fills it. The side navigation arrives with the home page.
Item {
    id: root
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
    }
}
