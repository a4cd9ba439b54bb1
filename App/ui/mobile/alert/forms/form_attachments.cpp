/*
 * Holds a form's optional photo path and optional position, and fetches the position on request.
 * `attachCurrentLocation` reads the request function from its provider, runs it through
 * `askSafely` and hands a found position to `setPosition`. Picking, removing and clearing all end
 * in the two setters, which emit only when the value really changes.
 */
#include "ui/mobile/alert/forms/form_attachments.h"

#include "core/location/ql_location.h"
#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/toast.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace ql::alerts {
namespace {

// A failing request counts as no position, so the button never stays busy.
QCoro::Task<std::optional<AttachedPosition>> askSafely(CurrentPositionRequest request)
{
    try {
        // Called and awaited inside the try, so an exception from the call itself is caught as
        // well as one raised while the request runs.
        co_return co_await request();
    } catch (...) {
        Log::w(u"FormAttachments"_s, u"Failed to get the current position"_s, std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace

namespace {

// The shared pointer is taken by value, so the coroutine's own frame keeps the location object
// alive across the await.
QCoro::Task<std::optional<AttachedPosition>> currentPosition(std::shared_ptr<location::QlLocation> location)
{
    const std::optional<maps::QLLatLng> position = co_await location->requestCurrentLatLongWithManualPermissionPrompt();
    if (!position)
        co_return std::nullopt;
    co_return AttachedPosition {position->latitude(), position->longitude()};
}

} // namespace

const Provider<CurrentPositionRequest> currentPositionRequestProvider("currentPositionRequestProvider",
                                                                      [](Ref& ref) -> CurrentPositionRequest {
                                                                          auto location = ref.watch(location::qlLocationProvider);
                                                                          // The captured pointer is passed as an argument, so
                                                                          // the running coroutine does not depend on this
                                                                          // lambda still existing.
                                                                          return [location] { return currentPosition(location); };
                                                                      });

void FormAttachments::setPhotoPath(const QString& path)
{
    if (m_photoPath == path)
        return;
    m_photoPath = path;
    emit photoChanged();
}

QUrl FormAttachments::photoUrl() const
{
    return m_photoPath.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_photoPath);
}

std::optional<QString> FormAttachments::photo() const
{
    return m_photoPath.isEmpty() ? std::nullopt : std::optional<QString>(m_photoPath);
}

void FormAttachments::setPosition(std::optional<AttachedPosition> position)
{
    // Two empty optionals are equal too: removing a position that is not there emits nothing.
    if (m_position == position)
        return;
    m_position = position;
    emit positionChanged();
}

QUrl FormAttachments::pickerFolder() const
{
    // For a photo at /a/b/c.jpg the picker opens in /a/b.
    if (!m_photoPath.isEmpty())
        return QUrl::fromLocalFile(QFileInfo(m_photoPath).absolutePath());
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return QUrl::fromLocalFile(pictures);
    return QUrl::fromLocalFile(QDir::homePath());
}

void FormAttachments::pickPhoto(const QUrl& file)
{
    // The second test keeps out an empty path, which `setPhotoPath` would take as removing the
    // photo.
    if (file.isLocalFile() && !file.toLocalFile().isEmpty())
        setPhotoPath(file.toLocalFile());
}

void FormAttachments::attachCurrentLocation()
{
    ProviderContainer* container = qmlProviderContainer();
    if (m_locating || !container)
        return;
    // Marks the request as running before it starts; the callback clears the mark first, whether
    // or not a position was found.
    m_locating = true;
    emit locatingChanged();
    const CurrentPositionRequest request = container->read(currentPositionRequestProvider);
    spawn(this, askSafely(request), [this](std::optional<AttachedPosition> position) {
        m_locating = false;
        emit locatingChanged();
        // Only a found position replaces the one attached earlier; a failed try leaves that one in
        // place.
        if (position)
            setPosition(position);
        else
            ui::Toast::instance().show(Localization::current().locationDisabledTitle());
    });
}

void FormAttachments::clear()
{
    // Each call emits its own signal, and only if there was something to remove.
    removePhoto();
    removePosition();
}

} // namespace ql::alerts
