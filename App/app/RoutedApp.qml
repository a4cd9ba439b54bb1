import QtQuick
import QtQuick.Controls
import Quillorane.AlertForms
import Quillorane.Router
import Quillorane.Safety
import Quillorane.Home
import Quillorane.Startup
import Quillorane.UiToolkit

// The routed part of the app: the page frame around a stack view that follows the router's page stack.
Rectangle {
    id: root
    color: QLTheme.theme.colors.background

    readonly property string errorPage: "qrc:/qt/qml/Quillorane/UiToolkit/ReleaseErrorWidget.qml"
    readonly property string placeholderPage: "qrc:/qt/qml/Quillorane/Router/RoutePlaceholder.qml"
    readonly property string homePage: "qrc:/qt/qml/Quillorane/Home/HomePage.qml"

    // The home page's tab pages, built from their files when their tab first shows: naming their types here
    // would compile them, and every page they open, before the first page of a start.
    Component {
        id: commsPage
        Loader { source: "qrc:/qt/qml/Quillorane/DesktopPages/NotificationListPage.qml" }
    }
    Component {
        id: settingsPage
        Loader { source: "qrc:/qt/qml/Quillorane/Settings/SettingsPage.qml" }
    }

    // The home page gets its tab pages; the stand-in of a later page takes only what it shows.
    function pageProperties(url, properties) {
        if (url === homePage)
            return Object.assign({}, properties, { commsPage: commsPage, settingsPage: settingsPage })
        if (url !== placeholderPage)
            return properties
        return { pageName: properties.pageName, route: properties.route, location: properties.location,
                 parameters: properties.parameters }
    }

    // A page that fails to build is reported and replaced by the error page.
    function component(url) {
        const made = Qt.createComponent(url)
        if (made.status === Component.Error) {
            ErrorHooks.reportBuildFailure(made.errorString())
            return Qt.createComponent(errorPage)
        }
        return made
    }

    // The control that had the keyboard when each page above the first opened: it gets the keyboard back
    // when that page closes, unless something else has it by then.
    property var openers: []
    property var returningTo: null

    // Nothing but the window, the stack or a page itself has the keyboard.
    function keyboardIsNowhere() {
        const focused = root.Window.activeFocusItem
        return !focused || !focused.visible || focused === root.Window.contentItem || focused === root
               || focused === stack || focused === stack.currentItem
    }

    function giveKeyboardBack() {
        const opener = root.returningTo
        if (!opener || !opener.visible || !opener.enabled || !keyboardIsNowhere())
            return
        root.returningTo = null
        // A control that shows no ring for a press of the pointer gets it back without one.
        opener.forceActiveFocus(opener.visualFocus === false ? Qt.OtherFocusReason : Qt.TabFocusReason)
    }

    function follow(operation) {
        if (operation === AppRouter.Pop) {
            root.returningTo = root.openers.length > 0 ? root.openers.pop() : null
            stack.pop()
            giveKeyboardBack()
            return
        }
        root.returningTo = null
        const page = component(AppRouter.topPage())
        const properties = pageProperties(AppRouter.topPage(), AppRouter.topProperties())
        if (operation === AppRouter.Push) {
            const focused = root.Window.activeFocusItem
            root.openers.push(focused && focused !== root.Window.contentItem ? focused : null)
            stack.push(page, properties)
        } else if (operation === AppRouter.Replace && stack.depth > 0) {
            stack.replace(stack.currentItem, page, properties)
        } else {
            root.openers = []
            stack.replace(null, page, properties)
        }
    }

    NavigationScaffold {
        anchors.fill: parent
        StackView {
            id: stack
            objectName: "appStack"
            anchors.fill: parent
            // A page that came back while the stack moved gets its opener's keyboard once it stands.
            onBusyChanged: if (!busy) root.giveKeyboardBack()
        }
    }

    // The new-message form's dialog, shown when asked for; its host is made from its file at the first
    // request, which it then shows.
    Loader {
        id: messageFormHost
        objectName: "messageFormHost"
        anchors.fill: parent
        active: false
        source: "qrc:/qt/qml/Quillorane/AlertForms/CreateMessageFormHost.qml"
        onLoaded: item.page = Qt.binding(function () { return stack.currentItem })
    }
    Connections {
        target: MessageFormRequests
        enabled: !messageFormHost.active
        function onCreateMessageFormRequested() {
            messageFormHost.active = true
            messageFormHost.item.show()
        }
    }

    // The safety actions' dialogs. The layer is made from its file at the first request, which it then
    // shows; the shell says the dialogs are hosted from its start, so no request is answered at once.
    Loader {
        id: safetyDialogs
        anchors.fill: parent
        active: false
        source: "qrc:/qt/qml/Quillorane/Safety/SafetyDialogLayer.qml"
    }
    Connections {
        target: SafetyDialogHost
        enabled: !safetyDialogs.active
        function onDialogRequested(id, title, message, cancelText, okText, detail) {
            safetyDialogs.active = true
            safetyDialogs.item.show(id, title, message, cancelText, okText, detail)
        }
    }

    // What an action that failed tells the member (a link no application opened, audio with no output),
    // made like the safety dialogs at the first notice.
    Loader {
        id: actionNotices
        anchors.fill: parent
        active: false
        source: "qrc:/qt/qml/Quillorane/UiToolkit/QLActionNoticeHost.qml"
    }
    Connections {
        target: ActionNotice
        enabled: !actionNotices.active
        function onTold(message, copyText) {
            actionNotices.active = true
            actionNotices.item.tell(message, copyText)
        }
    }

    // Toasts and other message bars, over every page, dialog and sheet. The host is made from its file at
    // the first toast or bar; until then the shell takes both and hands each to it, so they show in the
    // order asked for. The host then listens and registers itself with QLFlushbar.
    property Item messageBarHost: null
    function barHost() {
        if (!messageBarHost) {
            const made = Qt.createComponent("qrc:/qt/qml/Quillorane/UiToolkit/QLMessageBarHost.qml")
                .createObject(root, { objectName: "messageBarHost", overlaid: true })
            // It stands in the window's overlay once made.
            made.anchors.fill = made.parent
            messageBarHost = made
        }
        return messageBarHost
    }
    Connections {
        target: Toast
        enabled: !root.messageBarHost
        function onShowRequested(text, background) { root.barHost().toast(text, background) }
    }
    Item {
        id: barsBeforeHost
        function showBar(text, backgroundColor) { return root.barHost().showBar(text, backgroundColor) }
        function showUndoBar(text, backgroundColor, undoTextColor, undoAction) {
            return root.barHost().showUndoBar(text, backgroundColor, undoTextColor, undoAction)
        }
        Component.onDestruction: if (QLFlushbar.host === barsBeforeHost) QLFlushbar.host = null
    }

    Connections {
        target: AppRouter
        function onStackChanged(operation) { root.follow(operation) }
    }

    Component.onCompleted: {
        SafetyDialogHost.attached = true
        QLFlushbar.host = barsBeforeHost
        NavigationService.attachNavigator(stack)
        if (AppRouter.depth > 0)
            follow(AppRouter.Go)
    }
    Component.onDestruction: SafetyDialogHost.attached = false
}
