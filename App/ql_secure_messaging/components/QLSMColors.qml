pragma Singleton
import QtQuick

// Colours the chat screens share.
QtObject {
    // The background of every avatar circle.
    readonly property color avatarColor: "#637599"
}
