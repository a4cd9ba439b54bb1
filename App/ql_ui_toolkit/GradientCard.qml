import QtQuick
import Quillorane.UiToolkit

// The card frame of the app's lists and detail pages: gradient background, a 2-wide gradient border
// and soft shadows, corner radius 14. The content is clipped to the theme's card shape (radius 12).
// `dimmed` draws only the content at half opacity; `highlightBorder` changes only the border;
// `selected` wins over `variantBackground`. The software scene graph clips to the card's rectangle instead (its
// layers lose their transparency once a card's image arrives, and cards keep their content inset from the corners).
// A card whose content stays inset from every edge by at least the radius sets `roundedClip` to false: the rounded
// clip would cut nothing there, and the content is clipped to the card's rectangle on every renderer, without the
// layer (an offscreen pass and texture per card, which a long list pays for every card it shows).
Item {
    id: root

    property real margin: 0
    property bool highlightBorder: false
    property bool selected: false
    property bool dimmed: false
    property bool variantBackground: false
    property bool roundedClip: true
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width + 2 * margin
    implicitHeight: holder.childrenRect.height + 2 * margin

    GradientCardPainter {
        id: frame
        x: root.margin - shadowMargin
        y: root.margin - shadowMargin
        width: root.width - 2 * root.margin + 2 * shadowMargin
        height: root.height - 2 * root.margin + 2 * shadowMargin
        dark: QLTheme.theme.dark
        selected: root.selected
        variantBackground: root.variantBackground
        highlightBorder: root.highlightBorder
    }

    Item {
        id: holder
        objectName: "gradientCardContent"
        anchors.fill: parent
        anchors.margins: root.margin
        opacity: root.dimmed ? 0.5 : 1
        readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software
        clip: software || !root.roundedClip
        layer.enabled: !software && root.roundedClip
        layer.textureMirroring: ShaderEffectSource.NoMirroring
        layer.effect: QLRoundedClip {
            objectName: "gradientCardClip"
            radius: QLTheme.theme.value("card", "radius") ?? 12
        }
    }
}
