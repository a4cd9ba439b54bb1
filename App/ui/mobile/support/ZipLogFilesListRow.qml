import QtQuick
import Quillorane.UiToolkit
import Quillorane.Localization

// "Share log files": writes the log bundle into the documents folder; a progress indicator at the end
// while it is written.
SupportListRow {
    id: root
    required property var pageState

    title: Localization.l10n.copyLogFilesTitle
    subtitle: Localization.l10n.copyLogFilesSubtitle
    trailing: root.pageState.zipping ? progress : null
    onTapped: root.pageState.shareLogFiles()

    Component {
        id: progress
        QLCircularProgressIndicator {
            objectName: "zipProgress"
            width: 24
            height: 24
            strokeWidth: 3
        }
    }
}
