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

    function follow(operation) {
        if (operation === AppRouter.Pop) {
            stack.pop()
            return
        }
        const page = component(AppRouter.topPage())
        const properties = pageProperties(AppRouter.topPage(), AppRouter.topProperties())
        if (operation === AppRouter.Push)
            stack.push(page, properties)
        else if (operation === AppRouter.Replace && stack.depth > 0)
            stack.replace(stack.currentItem, page, properties)
        else
            stack.replace(null, page, properties)
    }

    NavigationScaffold {
        anchors.fill: parent
        StackView {
            id: stack
            objectName: "appStack"
            anchors.fill: parent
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
    }
    Connections {
        target: MessageFormRequests
        enabled: !messageFormHost.active
        function onCreateMessageFormRequested() {
            messageFormHost.active = true
            messageFormHost.item.show()
        }
    }

    // The safety actions' dialogs.
    SafetyDialogLayer {
        anchors.fill: parent
    }

    // What an action that failed tells the member (a link no application opened, audio with no output).
    QLActionNoticeHost {
        anchors.fill: parent
    }

    // Toasts and other message bars, over every page, dialog and sheet.
    QLMessageBarHost {
        objectName: "messageBarHost"
        overlaid: true
        anchors.fill: parent
    }

    Connections {
        target: AppRouter
        function onStackChanged(operation) { root.follow(operation) }
    }

    Component.onCompleted: {
        NavigationService.attachNavigator(stack)
        if (AppRouter.depth > 0)
            follow(AppRouter.Go)
    }
}
