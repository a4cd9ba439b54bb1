#pragma once

#include "kernel/providers/provider.h"
#include "ui/mobile/travel/travel_rules.h"

#include <QObject>

#include <exception>
#include <optional>

namespace ql {
class ProviderContainer;
}

namespace ql::travel {

/// The segments of one itinerary, keyed by its locator (equal locators share one provider); disposed
/// when nothing watches it. GET "/travel/itineraries/<locator>/segments" with the source header only.
extern const FutureProviderFamily<ItinerarySegmentsResponseModel, QString> loadItinerarySegmentsProvider;

/// The travel page's lists: both lists fetched once per page, the tab shown, and the next-leg banner's
/// segments of the first upcoming itinerary. Lives as long as the page.
class TravelListContent : public QObject {
    Q_OBJECT

public:
    enum class Status { Loading, Data, Error };

    explicit TravelListContent(ProviderContainer& container, QObject* parent = nullptr);
    /// Banners still waiting for the running load end with an empty answer.
    ~TravelListContent() override;

    /// Fetches the upcoming, then the past itineraries with one query date (now in UTC) and shows the
    /// selected tab's list. A failure makes the value an error and leaves `isLoading` set.
    QCoro::Task<TravelItineraries> build();
    /// Shows the list of `segment` ("Upcoming" or "Past") without a loading state; an empty answer (and
    /// nothing else changed but the selection) while the lists load.
    TravelItineraries filterFor(const QString& segment);
    /// The first upcoming itinerary's segments (an empty answer without one); waits for a running load
    /// first and fails with it.
    QCoro::Task<ItinerarySegmentsResponseModel> getItineraryResponse();

    Status status() const { return m_status; }
    /// The list on show; meaningful with Status::Data (and kept beside a later loading mark).
    const std::optional<TravelItineraries>& value() const { return m_value; }
    std::exception_ptr error() const { return m_error; }
    const std::optional<TravelItineraries>& upcomingItineraries() const { return m_upcoming; }
    const std::optional<QString>& firstPnrLocator() const { return m_firstPnrLocator; }
    bool isLoading() const { return m_isLoading; }
    QString selectedSegment() const { return m_selected; }

    static constexpr auto kUpcoming = "Upcoming";
    static constexpr auto kPast = "Past";

Q_SIGNALS:
    /// The value changed (loading, data or error).
    void changed();
    /// A load ended, with data or an error.
    void settled();

private:
    void setValue(Status status, std::optional<TravelItineraries> value, std::exception_ptr error = nullptr);

    ProviderContainer* m_container;
    Status m_status = Status::Loading;
    std::optional<TravelItineraries> m_value;
    std::exception_ptr m_error;
    std::optional<TravelItineraries> m_upcoming;
    std::optional<TravelItineraries> m_past;
    std::optional<QString> m_firstPnrLocator;
    ItinerarySegmentsResponseModel m_firstSegments;
    bool m_isLoading = false;
    bool m_loadRunning = false;
    bool m_closing = false;
    QString m_selected = QString::fromLatin1(kUpcoming);
};

} // namespace ql::travel
