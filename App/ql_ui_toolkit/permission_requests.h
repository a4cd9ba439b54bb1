#pragma once

#include "kernel/providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace ql::ui {

/// The kinds of access a feature may ask for. Only the camera and the microphone can be asked for on
/// this system; the others exist for callers shared with other platforms.
enum class PermissionKind { camera, microphone, location, notification, photos, storage };

/// Asks for access to the camera or the microphone through the permission plug-in; true when granted,
/// false when refused. The message, the dialog sizes and `needTipDialog` belong to the tip dialog of
/// other platforms and change nothing here. Any other kind throws ql::UnsupportedError "for mac only
/// supporting camera and microphone with this method".
QCoro::Task<bool> requestPermission(PermissionKind kind, QString message, std::optional<double> dialogHeight = {},
                                    std::optional<double> dialogWidth = {}, bool needTipDialog = true);

/// The same request without a tip dialog.
QCoro::Task<bool> simpleRequestPermission(PermissionKind kind);

/// Camera access, asked for when first read (disposed when unused).
inline const FutureProvider<bool> requestCameraPermissionProvider(
    "requestCameraPermissionProvider", [](Ref) { return simpleRequestPermission(PermissionKind::camera); },
    Lifetime::AutoDispose);

/// Microphone access, asked for when first read (disposed when unused).
inline const FutureProvider<bool> requestMicrophonePermissionProvider(
    "requestMicrophonePermissionProvider", [](Ref) { return simpleRequestPermission(PermissionKind::microphone); },
    Lifetime::AutoDispose);

} // namespace ql::ui
