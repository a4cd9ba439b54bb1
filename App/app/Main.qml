import QtQuick

Window {
    id: root
    width: 1000
    height: 700
    minimumWidth: 360
    minimumHeight: 480
    visible: false
    title: "Quillorane"
    color: "#ffffff"
}
