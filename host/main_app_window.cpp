/*
 * Prepares the main window in one pass: position, channel, plug-ins, then the optional frame
 * reports. The program keeps the window hidden meanwhile, so the reports are connected before its
 * first showing.
 */
#include "main_app_window.h"

#include "first_frame_report.h"
#include "generated_plugins.h"
#include "user_defaults_channel.h"
#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace ql::host {

void setUpMainWindow(QWindow& window, channels::PluginRegistry& registry)
{
    const QRect frame = window.frameGeometry();
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen there is no area, and the frame keeps its position.
    const auto area = screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    window.setFramePosition(mainWindowOrigin(frame, area));
    installUserDefaultsChannel(registry.messenger());
    RegisterGeneratedPlugins(registry);
    reportFirstFrameWhenAsked(window);
    journalFramesWhenAsked(window);
}

} // namespace ql::host
