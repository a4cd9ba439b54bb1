import QtQuick
import QtTest
import Quillorane.UiToolkit

Item {
    id: page
    width: 600
    height: 400

    Component {
        id: loadingComponent
        QLLoading {
            anchors.fill: parent
            property int taps: 0
            MouseArea {
                anchors.fill: parent
                onClicked: parent.parent.taps++
            }
        }
    }

    Component {
        id: appBarComponent
        QLAppBar { width: 600 }
    }

    Component {
        id: cardComponent
        GradientCard {
            width: 300
            height: 100
            Rectangle { width: 10; height: 10 }
        }
    }

    Component {
        id: actionButton
        Rectangle { width: 24; height: 24 }
    }

    Component {
        id: tabs
        Rectangle { height: 48 }
    }

    TestCase {
        name: "Frames"
        when: windowShown

        function test_loadingOverlaySwallowsTaps() {
            const overlay = createTemporaryObject(loadingComponent, page, { loading: true })
            mouseClick(overlay)
            compare(overlay.taps, 0)
            overlay.loading = false
            mouseClick(overlay)
            compare(overlay.taps, 1)
        }

        function test_appBarHeight() {
            const plain = createTemporaryObject(appBarComponent, page)
            compare(plain.implicitHeight, 56)
            const withTabs = createTemporaryObject(appBarComponent, page, { bottomItem: createTemporaryObject(tabs, page) })
            compare(withTabs.implicitHeight, 104)
        }

        function test_hideWindowActionsHidesTheCallersActions() {
            const action = createTemporaryObject(actionButton, page)
            const bar = createTemporaryObject(appBarComponent, page, { actions: [action], hideWindowActions: true })
            compare(bar.shownActions.length, 0)
            bar.hideWindowActions = false
            compare(bar.shownActions.length, 1)
        }

        function test_dimmingTouchesOnlyTheContent() {
            const card = createTemporaryObject(cardComponent, page, { dimmed: true, highlightBorder: true })
            const content = findChild(card, "gradientCardContent")
            compare(content.opacity, 0.5)
            compare(card.opacity, 1)
        }

        function test_tabletWidths() {
            verify(CurrentPlatform.isDesktop)
            verify(!CurrentPlatform.isTablet(599.9))
            verify(CurrentPlatform.isTablet(600))
            verify(!CurrentPlatform.isTablet(1280))
        }
    }
}
