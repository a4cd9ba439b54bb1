#pragma once

#include "kernel/providers/provider.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace ql::alerts {

/// A position attached to a form, in degrees.
struct AttachedPosition {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const AttachedPosition&, const AttachedPosition&) = default;
};

/// Asks the device for its current position (the location facade's one-shot position, with the
/// location dialog and one more try when there is none); none when still none.
using CurrentPositionRequest = std::function<QCoro::Task<std::optional<AttachedPosition>>()>;
extern const Provider<CurrentPositionRequest> currentPositionRequestProvider;

/// The photo and the position a reply or a new message carries, as the form's attachment sections
/// read and change them. An empty photo path means no photo.
class FormAttachments : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the forms")
    Q_PROPERTY(QString photoPath READ photoPath WRITE setPhotoPath NOTIFY photoChanged)
    Q_PROPERTY(QUrl photoUrl READ photoUrl NOTIFY photoChanged)
    Q_PROPERTY(bool hasPhoto READ hasPhoto NOTIFY photoChanged)
    Q_PROPERTY(bool hasPosition READ hasPosition NOTIFY positionChanged)
    Q_PROPERTY(bool locating READ locating NOTIFY locatingChanged)
    Q_PROPERTY(QUrl pickerFolder READ pickerFolder NOTIFY photoChanged)

public:
    explicit FormAttachments(QObject* parent = nullptr) : QObject(parent) {}

    QString photoPath() const { return m_photoPath; }
    void setPhotoPath(const QString& path);
    QUrl photoUrl() const;
    bool hasPhoto() const { return !m_photoPath.isEmpty(); }
    /// The photo's path, none when there is no photo.
    std::optional<QString> photo() const;

    bool hasPosition() const { return m_position.has_value(); }
    const std::optional<AttachedPosition>& position() const { return m_position; }
    void setPosition(std::optional<AttachedPosition> position);
    bool locating() const { return m_locating; }

    /// Where the photo picker opens: the photo's folder when there is a photo, else the member's
    /// pictures folder when it exists, else the home folder.
    QUrl pickerFolder() const;
    /// The file the picker chose; only local files are taken, a cancelled pick (empty) changes nothing.
    Q_INVOKABLE void pickPhoto(const QUrl& file);
    Q_INVOKABLE void removePhoto() { setPhotoPath(QString()); }
    Q_INVOKABLE void removePosition() { setPosition(std::nullopt); }
    /// Attaches the current position; a press while one request runs does nothing; none shows the toast
    /// `locationDisabledTitle`.
    Q_INVOKABLE void attachCurrentLocation();

    /// Removes the photo and the position.
    void clear();

Q_SIGNALS:
    void photoChanged();
    void positionChanged();
    void locatingChanged();

private:
    QString m_photoPath;
    std::optional<AttachedPosition> m_position;
    bool m_locating = false;
};

} // namespace ql::alerts
