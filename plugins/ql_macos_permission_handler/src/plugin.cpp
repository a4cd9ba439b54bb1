/*
 * Answers method calls about camera and microphone access. Registration builds one plug-in object,
 * which the channel's handler keeps alive. A status query combines the device check with the
 * stored answer. A request is answered at once when the status is known; otherwise it joins a
 * waiting list for its device kind, and the first in the list opens the prompt. The prompt's
 * answer is stored first and then sent to all the requests waiting for it.
 */
#include "ql_macos_permission_handler/plugin.h"

#include "desktop_environment.h"
#include "permission_store.h"

#include <QSysInfo>

using namespace Qt::StringLiterals;
using ql::channels::EncodableValue;
using ql::channels::MethodCall;
using ql::channels::MethodResult;

namespace ql::plugins {

QString permissionPluginClassName()
{
    return u"QlMacosPermissionHandlerPlugin"_s;
}

QString permissionChannelName()
{
    return u"ql_macos_permission_handler"_s;
}

void QlMacosPermissionHandlerPlugin::registerWithRegistrar(channels::PluginRegistrar& registrar)
{
    registerWithRegistrar(registrar, {});
}

void QlMacosPermissionHandlerPlugin::registerWithRegistrar(channels::PluginRegistrar& registrar,
                                                           PermissionEnvironment environment)
{
    // The object must be owned by a shared pointer: requestAccess() uses weak_from_this(), which
    // is empty otherwise, and the prompt's answer would be dropped.
    auto plugin = std::make_shared<QlMacosPermissionHandlerPlugin>(std::move(environment));
    channels::MethodChannel(registrar.messenger(), permissionChannelName())
        .setMethodCallHandler([plugin](const MethodCall& call, MethodResult result) { plugin->handle(call, std::move(result)); });
}

QlMacosPermissionHandlerPlugin::QlMacosPermissionHandlerPlugin(PermissionEnvironment environment)
    : m_environment(std::move(environment))
{
    // Each part is filled in on its own, so a caller may supply just a prompt. Afterwards all
    // three pointers are set, and the other methods use them without a check.
    if (!m_environment.prompt)
        m_environment.prompt = std::make_shared<DialogPermissionPrompt>();
    if (!m_environment.devices)
        m_environment.devices = std::make_shared<LinuxCaptureDevices>();
    if (!m_environment.settings)
        m_environment.settings = std::make_shared<DesktopPrivacySettingsOpener>();
    if (m_environment.stateFile.isEmpty())
        m_environment.stateFile = PermissionStore::defaultPath();
}

void QlMacosPermissionHandlerPlugin::handle(const MethodCall& call, MethodResult result)
{
    const QString& method = call.method;
    if (method == u"getPlatformVersion") {
        result.success(EncodableValue(QSysInfo::prettyProductName()));
    } else if (method == u"getCameraPermissionStatus") {
        result.success(EncodableValue(authorizationStatus(MediaType::Video)));
    } else if (method == u"getMicrophonePermissionStatus") {
        result.success(EncodableValue(authorizationStatus(MediaType::Audio)));
    } else if (method == u"requestCameraPermission") {
        requestAccess(MediaType::Video, std::move(result));
    } else if (method == u"requestMicrophonePermission") {
        requestAccess(MediaType::Audio, std::move(result));
    } else if (method == u"openSystemPreferencesOnMicrophonePage") {
        // The opener reports nothing back, so the reply is true whether or not a page appeared.
        m_environment.settings->openPrivacyPage(MediaType::Audio);
        result.success(EncodableValue(true));
    } else if (method == u"openSystemPreferencesOnCameraPage") {
        m_environment.settings->openPrivacyPage(MediaType::Video);
        result.success(EncodableValue(true));
    } else {
        result.notImplemented();
    }
}

int QlMacosPermissionHandlerPlugin::authorizationStatus(MediaType type) const
{
    // The device check comes first: a stored Authorized reads as Restricted while the device is
    // absent, and counts again once it is back.
    if (!m_environment.devices->hasDevice(type))
        return Restricted;
    return PermissionStore(m_environment.stateFile).status(type);
}

void QlMacosPermissionHandlerPlugin::requestAccess(MediaType type, MethodResult result)
{
    const int status = authorizationStatus(type);
    // Restricted and Denied both answer false at once, so a user who refused is not asked again.
    if (status != NotDetermined) {
        result.success(EncodableValue(status == Authorized));
        return;
    }
    // One prompt per device kind: requests made while it is open get the same answer.
    auto& waiting = m_waiting[type == MediaType::Video ? 0 : 1];
    // The result must be in the list before ask() runs, since a prompt may answer before ask()
    // returns. A size above 1 means that an earlier request has already asked.
    waiting.push_back(std::move(result));
    if (waiting.size() > 1)
        return;
    // The weak pointer keeps an open prompt from extending the plug-in's life; if the plug-in is
    // gone, the answer is neither stored nor sent.
    m_environment.prompt->ask(type, [self = weak_from_this(), type](std::optional<bool> granted) {
        const auto plugin = self.lock();
        if (!plugin)
            return;
        // Without an answer nothing is stored: the waiting requests get false, and a later request
        // asks again.
        if (granted)
            plugin->keepAnswer(type, *granted);
        auto& slot = plugin->m_waiting[type == MediaType::Video ? 0 : 1];
        // The list is emptied before any result is completed, so a request made from within a
        // reply starts a new list and does not disturb the loop.
        auto results = std::move(slot);
        slot.clear();
        for (MethodResult& waitingResult : results)
            waitingResult.success(EncodableValue(granted.value_or(false)));
    });
}

void QlMacosPermissionHandlerPlugin::keepAnswer(MediaType type, bool granted)
{
    PermissionStore(m_environment.stateFile).setStatus(type, granted ? Authorized : Denied);
}

} // namespace ql::plugins
