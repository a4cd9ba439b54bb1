/*
 * Gives each position request a fresh source from the factory and a PositionRequest that reduces
 * the source's signals and a timer to one outcome. getCurrentPosition waits for that outcome, then
 * returns the position or throws. Two results outlast a request: the last position, which
 * getLastKnownPosition falls back on, and the access-denied flag, the only thing the permission
 * methods look at. Permission therefore reads as whileInUse until a position request has met an
 * access error.
 */
#include "platform/geolocation/qt_geolocation.h"

#include "kernel/errors.h"

#include <QGeoPositionInfoSource>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace ql::platform {

namespace {

/// One position request: the first of a position, an error or our own time-out ends it.
class PositionRequest final : public QObject {
    Q_OBJECT
public:
    enum class Outcome { pending, position, error, timeout };

    // Signals are connected and the timer runs before requestUpdate, because a source may emit
    // from inside that call; finish then already records the outcome.
    PositionRequest(QGeoPositionInfoSource* source, std::chrono::milliseconds timeLimit) : m_source(source)
    {
        // The request owns the source, so deleting the request deletes both.
        source->setParent(this);
        connect(source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
            // An invalid update leaves the request pending, so a later valid one can still win.
            if (!info.isValid())
                return;
            position = info;
            finish(Outcome::position);
        });
        connect(source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error code) {
            error = code;
            // The source's own time-out counts like ours, so the caller sees TimeoutException
            // whichever comes first.
            finish(code == QGeoPositionInfoSource::UpdateTimeoutError ? Outcome::timeout : Outcome::error);
        });
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { finish(Outcome::timeout); });
        m_timer.start(timeLimit);
        source->requestUpdate(int(timeLimit.count()));
    }

    Outcome outcome = Outcome::pending;
    QGeoPositionInfo position;
    QGeoPositionInfoSource::Error error = QGeoPositionInfoSource::NoError;

signals:
    void finished();

private:
    void finish(Outcome result)
    {
        // Only the first result counts: if our timer fires at 5000 ms and the source reports its
        // time-out just after, the second call ends here and finished is emitted once.
        if (outcome != Outcome::pending)
            return;
        outcome = result;
        m_timer.stop();
        emit finished();
    }

    QGeoPositionInfoSource* m_source;
    QTimer m_timer;
};

GeoPosition fromInfo(const QGeoPositionInfo& info)
{
    return GeoPosition {info.coordinate().latitude(), info.coordinate().longitude(), info.timestamp()};
}

} // namespace

QtGeolocation::QtGeolocation(SourceFactory factory) : m_factory(std::move(factory)) {}

QtGeolocation::SourceFactory QtGeolocation::defaultSourceFactory()
{
#ifdef QL_TEST_HOOKS
    const QString nmeaFile = qEnvironmentVariable("QUILLORANE_NMEA_FILE");
    if (!nmeaFile.isEmpty())
        return [nmeaFile] { return QGeoPositionInfoSource::createSource(u"nmea"_s, {{u"nmea.source"_s, nmeaFile}}, nullptr); };
#endif
    return [] { return QGeoPositionInfoSource::createDefaultSource(nullptr); };
}

QCoro::Task<bool> QtGeolocation::isLocationServiceEnabled()
{
    std::unique_ptr<QGeoPositionInfoSource> source(m_factory());
    co_return source && source->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<LocationPermission> QtGeolocation::checkPermission()
{
    co_return m_accessDenied ? LocationPermission::deniedForever : LocationPermission::whileInUse;
}

QCoro::Task<LocationPermission> QtGeolocation::requestPermission()
{
    // Nothing to ask on this desktop: the answer is what the sources have shown.
    co_return m_accessDenied ? LocationPermission::deniedForever : LocationPermission::whileInUse;
}

QCoro::Task<GeoPosition> QtGeolocation::getCurrentPosition(LocationAccuracy accuracy, std::chrono::milliseconds timeLimit)
{
    QGeoPositionInfoSource* source = m_factory();
    if (!source)
        throw Exception("No position source on this device");
    source->setPreferredPositioningMethods(accuracy == LocationAccuracy::high
                                               ? QGeoPositionInfoSource::SatellitePositioningMethods
                                               : QGeoPositionInfoSource::NonSatellitePositioningMethods);
    // The coroutine can resume inside finished, which is itself emitted from a signal of the
    // source or the timer. Deleting the request at once would destroy a sender that is still
    // emitting, so deletion waits for the event loop.
    std::unique_ptr<PositionRequest, void (*)(PositionRequest*)> request(new PositionRequest(source, timeLimit),
                                                                         [](PositionRequest* r) { r->deleteLater(); });
    // If the outcome was settled within the constructor, finished has already been emitted and
    // awaiting it would never resume.
    if (request->outcome == PositionRequest::Outcome::pending)
        co_await qCoro(request.get(), &PositionRequest::finished);
    switch (request->outcome) {
    case PositionRequest::Outcome::position: {
        GeoPosition position = fromInfo(request->position);
        m_last = position;
        co_return position;
    }
    case PositionRequest::Outcome::error:
        // Nothing resets this flag, so both permission methods answer deniedForever for the rest
        // of this object's life.
        if (request->error == QGeoPositionInfoSource::AccessError)
            m_accessDenied = true;
        throw Exception("The position source failed (error " + std::to_string(int(request->error)) + ")");
    case PositionRequest::Outcome::timeout:
    case PositionRequest::Outcome::pending:
        break;
    }
    throw TimeoutException("No position within " + std::to_string(timeLimit.count()) + " ms");
}

QCoro::Task<std::optional<GeoPosition>> QtGeolocation::getLastKnownPosition()
{
    std::unique_ptr<QGeoPositionInfoSource> source(m_factory());
    if (source) {
        const QGeoPositionInfo info = source->lastKnownPosition();
        if (info.isValid())
            co_return fromInfo(info);
    }
    // Holds only what getCurrentPosition delivered, and is empty before its first success.
    const std::optional<GeoPosition> last = m_last;
    co_return last;
}

QCoro::Task<bool> QtGeolocation::openAppSettings()
{
    const QString program = QStandardPaths::findExecutable(u"gnome-control-center"_s);
    // startDetached tells whether the program was started, not whether it showed the page.
    co_return !program.isEmpty() && QProcess::startDetached(program, {u"location"_s});
}

} // namespace ql::platform

#include "qt_geolocation.moc"
