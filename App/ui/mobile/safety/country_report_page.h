#pragma once

// The state of the country report page and its list: the rows by the provider's state, the search, and
// a tap that opens a country's report preview.

#include "kernel/providers/provider_container.h"
#include "ui/mobile/safety/country_report_provider.h"

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>
#include <qcoro/qcorotask.h>

namespace ql::safety {

/// Holds the country reports while the page is open. Each row is a map of "countryCode", "countryName",
/// "rating" (texts, empty when absent), "ratingColor", "ratingTextColor" (colours) and "flag" (the flag
/// image's address, empty when the app has none for the code).
class CountryReportListState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY rowsChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit CountryReportListState(QObject* parent = nullptr);
    CountryReportListState(ProviderContainer* container, QObject* parent);
    ~CountryReportListState() override;

    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    QVariantList rows() const { return m_rows; }
    bool busy() const { return m_busy; }

    /// A change of the search text.
    Q_INVOKABLE void search(const QString& text);
    /// A tap on row `index`: busy while the preview's address is fetched, then the address goes to the
    /// URL opener. A failed fetch or an address the opener refuses opens nothing; busy ends either way.
    Q_INVOKABLE void openRow(int index);

signals:
    void rowsChanged();
    void busyChanged();

private:
    void show(const AsyncValue<QList<CountryReportEntity>>& state);
    void setBusy(bool busy);
    static QCoro::Task<void> openPreview(QPointer<CountryReportListState> self, ProviderContainer* container,
                                         CountryReportEntity row);

    ProviderContainer* m_container;
    Subscription m_listening;
    QList<CountryReportEntity> m_entities;
    QVariantList m_rows;
    bool m_loading = false;
    bool m_failed = false;
    bool m_busy = false;
};

} // namespace ql::safety
