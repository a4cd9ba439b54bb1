import QtQuick
import QtQuick.Controls
import Quillorane.Router

// The routed part of the app: a stack view that follows the router's page stack.
StackView {
    id: stack
    objectName: "appShell"

    function follow(operation) {
        const page = AppRouter.topPage()
        const properties = AppRouter.topProperties()
        if (operation === AppRouter.Push)
            stack.push(page, properties)
        else if (operation === AppRouter.Pop)
            stack.pop()
        else
            stack.replace(null, page, properties)
    }

    Connections {
        target: AppRouter
        function onStackChanged(operation) { stack.follow(operation) }
    }

    Component.onCompleted: if (AppRouter.depth > 0) follow(AppRouter.Go)
}
