import QtQuick
import Quillorane.SecureMessaging

// A person of the directory and the chat details as the chat's avatar (with the away dot): `user` is a
// map of "id", "firstName", "lastName" and "isActive".
QLUserAvatar {
    property var user: ({})

    userId: user.id || ""
    firstName: user.firstName || ""
    lastName: user.lastName || ""
    active: user.isActive === true
    radius: 20
}
