#pragma once

#include <QString>

#include <compare>

namespace ql::maps {

/// A position in degrees. Making one clamps latitude to [-90, 90] and longitude to [-180, 180]
/// (longitudes are clamped, not wrapped). Equal by value.
class QLLatLng {
public:
    QLLatLng(double latitude, double longitude);

    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }

    bool operator==(const QLLatLng& other) const = default;
    /// Latitude first; for keys of provider families.
    auto operator<=>(const QLLatLng& other) const = default;

    /// "QLLatLng(45.0, 7.5)": numbers in their shortest form, whole ones with ".0".
    QString toString() const;

private:
    double m_latitude;
    double m_longitude;
};

} // namespace ql::maps
