import QtQuick
import Quillorane.DesktopPages
import Quillorane.Localization
import Quillorane.UiToolkit

// The alert's body: its rich-text page on white when there is one and the member prefers it (a failed
// view turns to the plain form), otherwise the text with its links and, for an alert with a place, the
// location button. While the page downloads a spinner stands in for it; a page that could not be
// downloaded leaves the text, with a note and a button to try again.
Column {
    id: root

    property AlertDetailState state

    spacing: 8
    topPadding: 8
    bottomPadding: 8

    Rectangle {
        objectName: "richBody"
        visible: root.state && root.state.richBody
        width: parent.width
        // The whole page and the view's margins: the page scrolls with the detail, not inside the sheet.
        height: visible ? Math.max(120, rich.renderer.implicitHeight + 2 * rich.anchors.margins) : 0
        color: "white"
        QLWebView {
            id: rich
            objectName: "richView"
            // Dark text on the white sheet, whatever the app's theme.
            theme: QLTheme.lightTheme
            anchors.fill: parent
            anchors.margins: 20
            url: root.state && root.state.richBody ? root.state.richTextFile : ""
            onLoadFailed: if (root.state) root.state.richViewFailed()
        }
    }

    Item {
        objectName: "richLoading"
        visible: root.state && root.state.richLoading
        width: parent.width
        height: visible ? 120 : 0
        QLCircularProgressIndicator {
            anchors.centerIn: parent
        }
    }

    Row {
        objectName: "richNotLoaded"
        anchors.left: parent.left
        visible: root.state && root.state.richNotLoaded && !root.state.richLoading
        spacing: 12
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.width - retryRich.width - parent.spacing)
            text: Localization.l10n.richTextNotLoaded
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: QLTheme.theme.font("bodyMedium")
            color: QLTheme.theme.colors.error
        }
        QLButton {
            id: retryRich
            objectName: "richRetryButton"
            anchors.verticalCenter: parent.verticalCenter
            kind: "text"
            text: Localization.l10n.retry
            onClicked: root.state.reload()
        }
    }

    Text {
        objectName: "plainBody"
        horizontalAlignment: LayoutMirroring.enabled ? Text.AlignLeft : undefined
        visible: root.state && !root.state.richBody && !root.state.richLoading
        width: parent.width
        text: root.state ? root.state.bodyHtml : ""
        textFormat: Text.RichText
        wrapMode: Text.Wrap
        font: QLTheme.theme.font("titleMedium")
        color: QLTheme.theme.textColor("titleMedium")
        linkColor: "#5E90EF"
        onLinkActivated: link => root.state.openLink(link)
        HoverHandler {
            cursorShape: parent.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }

    QLButton {
        objectName: "locationButton"
        // Anchored at the start, so that a mirrored window puts it at the right (a Column does not mirror).
        anchors.left: parent.left
        visible: root.state && !root.state.richBody && !root.state.richLoading && root.state.hasLocation
        kind: "outlined"
        text: "\u2316 " + Localization.l10n.locationPageTitle
        onClicked: root.state.openLocation()
    }
}
