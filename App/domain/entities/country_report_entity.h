#pragma once

#include <QString>

#include <optional>

namespace ql::data::safety {

/// One row of the safety screens' country list: a country's rating with the dark-theme colours of that
/// rating's legend entry, whatever the app's theme.
struct CountryReportEntity {
    std::optional<QString> countryCode;
    std::optional<QString> countryName;
    std::optional<QString> rating;
    /// The legend entry's colorDarkTheme.
    std::optional<QString> color;
    /// The legend entry's textColorDarkTheme.
    std::optional<QString> textColor;

    friend bool operator==(const CountryReportEntity&, const CountryReportEntity&) = default;
};

} // namespace ql::data::safety
