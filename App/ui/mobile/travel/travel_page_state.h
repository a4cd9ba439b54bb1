#pragma once

#include "kernel/providers/provider_container.h"
#include "ui/mobile/travel/travel_list_content.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace ql::travel {

/// The travel page ("/travel", `TravelItinerariesPage.qml`): the itinerary list of the chosen tab and
/// the next-leg banner. Made by the page from the app's container; its `TravelListContent` starts
/// loading at once and lives as long as the page. The banner asks for the first upcoming itinerary's
/// segments at each build of the page (opening, every change of the list) and shows only the answer
/// of the latest build.
class TravelPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// "loading", "error", "empty" or "data".
    Q_PROPERTY(QString listStatus READ listStatus NOTIFY changed)
    /// One map per itinerary: title, dateRange, pnrLocator, status, highlight.
    Q_PROPERTY(QVariantList itineraries READ itineraries NOTIFY changed)
    Q_PROPERTY(QString selectedSegment READ selectedSegment NOTIFY changed)
    /// "loading", "error", "none" or "data".
    Q_PROPERTY(QString bannerStatus READ bannerStatus NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerDate READ bannerDate NOTIFY bannerChanged)
    /// The next leg's row (segment_rows.h).
    Q_PROPERTY(QVariantMap bannerRow READ bannerRow NOTIFY bannerChanged)

public:
    explicit TravelPageState(QObject* parent = nullptr);
    /// With a container of its own (tests).
    explicit TravelPageState(ProviderContainer& container, QObject* parent = nullptr);
    ~TravelPageState() override;

    QString listStatus() const;
    QVariantList itineraries() const { return m_itineraries; }
    QString selectedSegment() const;
    QString bannerStatus() const { return m_bannerStatus; }
    QString bannerDate() const { return m_bannerDate; }
    QVariantMap bannerRow() const { return m_bannerRow; }
    TravelListContent* content() const { return m_content.get(); }

    /// Chooses the tab: "Upcoming" or "Past".
    Q_INVOKABLE void selectSegment(const QString& segment);
    /// Opens the itinerary's timeline ("/travel/details" with the itinerary).
    Q_INVOKABLE void openItinerary(int index);

Q_SIGNALS:
    void changed();
    void bannerChanged();

private:
    void start();
    void contentChanged();
    void rebuildBanner();
    QCoro::Task<void> loadBanner(int sequence);
    QCoro::Task<void> loadList();

    ProviderContainer* m_container = nullptr;
    std::unique_ptr<TravelListContent> m_content;
    QVariantList m_itineraries;
    bool m_errorLogged = false;
    int m_bannerSequence = 0;
    bool m_closing = false;
    QString m_bannerStatus = QStringLiteral("loading");
    QString m_bannerDate;
    QVariantMap m_bannerRow;
};

} // namespace ql::travel
