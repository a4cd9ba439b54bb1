import QtQuick
import QtQuick.Layouts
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
        id: wideEmpty
        QLLoading {
            anchors.fill: parent
            isEmpty: true
            emptyWidget: Rectangle { implicitWidth: 1000; implicitHeight: 50; color: "grey" }
        }
    }

    Component {
        id: smallEmpty
        QLLoading {
            anchors.fill: parent
            isEmpty: true
            emptyWidget: Rectangle { implicitWidth: 100; implicitHeight: 50; color: "grey" }
        }
    }

    Component {
        id: ring
        QLCircularProgressIndicator { value: 0.25 }
    }

    Component {
        id: boxedSpinner
        QlCircleProgressIndicator { width: 22; height: 22 }
    }

    Component {
        id: ringInALowRow
        RowLayout {
            height: 10
            property alias ring: laidOut
            QLCircularProgressIndicator { id: laidOut; Layout.fillHeight: true; Layout.fillWidth: true }
        }
    }

    Component {
        id: appBarComponent
        QLAppBar { width: 600 }
    }

    Component {
        id: appBarWithAction
        QLAppBar {
            id: barWithAction
            property int clicks: 0
            width: 600
            title: "Inbox"
            actions: [
                Rectangle {
                    objectName: "barAction"
                    width: 40
                    height: 40
                    MouseArea { anchors.fill: parent; onClicked: barWithAction.clicks++ }
                }
            ]
        }
    }

    Component {
        id: mirroredAppBar
        Item {
            property alias bar: mirroredBar
            width: 600
            height: 56
            LayoutMirroring.enabled: true
            LayoutMirroring.childrenInherit: true
            QLAppBar {
                id: mirroredBar
                width: 600
                canGoBack: true
                centerTitle: false
                title: "Inbox"
                actions: [
                    Rectangle {
                        objectName: "mirroredAction"
                        width: 40
                        height: 40
                    }
                ]
            }
        }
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
        id: filledCard
        GradientCard {
            x: 40
            y: 40
            width: 200
            height: 100
            Rectangle {
                width: 200
                height: 100
                color: "#FF0000"
                Rectangle { y: 80; width: 200; height: 20; color: "#0000FF" }
            }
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

        // Right to left: back at the right edge pointing right, the title beside it, actions at the left.
        function test_appBarMirrorsRightToLeft() {
            const holder = createTemporaryObject(mirroredAppBar, page)
            const bar = holder.bar
            waitForRendering(holder)
            let back = null
            let title = null
            const find = function (item) {
                if (item.text === "\u2192")
                    back = item
                if (item.text === "Inbox" && item.contentWidth !== undefined)
                    title = item
                for (let i = 0; i < item.children.length; ++i)
                    find(item.children[i])
            }
            find(bar)
            verify(back !== null, "no back arrow pointing right")
            verify(back.mapToItem(bar, 0, 0).x >= 600 - 56)
            verify(title !== null)
            const titleRight = title.mapToItem(bar, title.width, 0).x
            verify(titleRight <= 600 - 56 - 16 + 1 && titleRight > 400, "title ends at " + titleRight)
            const action = findChild(bar, "mirroredAction")
            verify(action.mapToItem(bar, 0, 0).x < 60)
        }

        function test_appBarActionIsPlacedInTheBarAndClicked() {
            const bar = createTemporaryObject(appBarWithAction, page)
            waitForRendering(bar)
            const action = findChild(bar, "barAction")
            verify(action.visible)
            verify(action.width > 0 && action.height > 0)
            const inBar = action.mapToItem(bar, 0, 0)
            verify(inBar.x >= 0 && inBar.x + action.width <= bar.width)
            verify(inBar.y >= 0 && inBar.y + action.height <= 56)
            // At the trailing end.
            verify(inBar.x + action.width > bar.width - 60)
            mouseClick(action)
            compare(bar.clicks, 1)
            bar.hideWindowActions = true
            verify(!action.parent.visible)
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

        function test_cardContentIsClippedToTheCardShape() {
            const card = createTemporaryObject(filledCard, page)
            waitForRendering(card)
            const image = grabImage(card)
            const content = findChild(card, "gradientCardContent")
            if (card.GraphicsInfo.api === GraphicsInfo.Software) {
                // The software renderer clips to the card's rectangle, without a layer.
                verify(content.clip)
                verify(!content.layer.enabled)
                compare(image.pixel(0, 0), Qt.rgba(1, 0, 0, 1))
                compare(image.pixel(199, 50), Qt.rgba(1, 0, 0, 1))
                compare(image.pixel(100, 90), Qt.rgba(0, 0, 1, 1))
                return
            }
            verify(content.layer.enabled)
            // The content's corner pixels lie outside the radius-12 shape; 12 in is inside.
            verify(image.pixel(0, 0) !== Qt.rgba(1, 0, 0, 1))
            verify(image.pixel(2, 2) !== Qt.rgba(1, 0, 0, 1))
            compare(image.pixel(12, 12), Qt.rgba(1, 0, 0, 1))
            compare(image.pixel(100, 0), Qt.rgba(1, 0, 0, 1))
            compare(image.pixel(199, 50), Qt.rgba(1, 0, 0, 1))
            // Upright: the blue band stays at the bottom.
            compare(image.pixel(100, 90), Qt.rgba(0, 0, 1, 1))
            verify(image.pixel(197, 97) !== Qt.rgba(0, 0, 1, 1))
        }

        function test_cardWithoutRoundedClipClipsToItsRectangleOnEveryRenderer() {
            const card = createTemporaryObject(filledCard, page, { roundedClip: false })
            waitForRendering(card)
            const image = grabImage(card)
            const content = findChild(card, "gradientCardContent")
            verify(content.clip)
            verify(!content.layer.enabled)
            verify(!findChild(card, "gradientCardClip"))
            // The corners keep the content; the blue band stays at the bottom.
            compare(image.pixel(0, 0), Qt.rgba(1, 0, 0, 1))
            compare(image.pixel(199, 0), Qt.rgba(1, 0, 0, 1))
            compare(image.pixel(100, 90), Qt.rgba(0, 0, 1, 1))
            compare(image.pixel(199, 99), Qt.rgba(0, 0, 1, 1))
        }

        function test_emptyWidgetKeepsItsPadding() {
            const wide = createTemporaryObject(wideEmpty, page)
            const widget = findChild(wide, "emptyWidget").item
            const at = widget.mapToItem(wide, 0, 0)
            compare(at.x, 20)
            compare(widget.width, 560)
            const small = createTemporaryObject(smallEmpty, page)
            const centred = findChild(small, "emptyWidget").item
            const centre = centred.mapToItem(small, centred.width / 2, centred.height / 2)
            compare(centre.x, 300)
            compare(centre.y, 200)
        }

        function test_ringTakesAtLeast36() {
            const free = createTemporaryObject(ring, page)
            compare(free.width, 36)
            compare(free.height, 36)
            const squeezed = createTemporaryObject(ring, page, { width: 100, height: 20 })
            const painter = findChild(squeezed, "ringPainter")
            compare(painter.width, 36)
            compare(painter.height, 36)
            compare(painter.mapToItem(squeezed, 18, 18), Qt.point(50, 10))
            const row = createTemporaryObject(ringInALowRow, page)
            verify(row.ring.height >= 36)
            // A box that fixes a smaller spinner keeps it.
            compare(findChild(createTemporaryObject(boxedSpinner, page), "ringPainter").width, 22)
        }

        function test_tabletWidths() {
            verify(CurrentPlatform.isDesktop)
            verify(!CurrentPlatform.isTablet(599.9))
            verify(CurrentPlatform.isTablet(600))
            verify(!CurrentPlatform.isTablet(1280))
        }
    }
}
