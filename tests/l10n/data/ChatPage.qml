import QtQuick
import Quillorane.SecureMessaging.L10n

Item {
    width: 400
    height: 100

    Text {
        objectName: "leave"
        text: ChatLocalization.l10n.leaveChat
    }
    Text {
        objectName: "read"
        text: ChatLocalization.l10n.readX(2, 5)
    }
    Text {
        objectName: "delete"
        text: ChatLocalization.l10n["delete"]
    }
}
