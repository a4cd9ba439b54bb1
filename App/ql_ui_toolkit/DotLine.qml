import QtQuick

// The dotted connector between the replies of an alert; drawn on phones only, empty on desktops.
Item {}
