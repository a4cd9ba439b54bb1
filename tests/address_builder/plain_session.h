/*
 * Gives tests a session whose getters return public fields as they stand, so a test can change the
 * session even after an ApiManager holds it. Left alone, it has region us, an empty environment
 * name and no account, settings or token.
 */
#pragma once

#include "core/http_client/api_session.h"

namespace ql::test {

/// A session whose fields the test sets directly.
class PlainSession final : public ApiSession {
public:
    std::optional<rest::QLAccount> account;
    rest::QLRegion region = rest::QLRegion::us;
    QString environment;
    std::optional<rest::QLOrganizationSettingsDto> settings;
    std::optional<QString> token;

    const std::optional<rest::QLAccount>& currentAccount() const override { return account; }
    rest::QLRegion deviceRegion() const override { return region; }
    QString getEnv() override { return environment; }
    std::optional<rest::QLOrganizationSettingsDto> getOrgSettings() const override { return settings; }
    std::optional<QString> getToken() const override { return token; }

    void setAccountRegion(std::optional<rest::QLRegion> accountRegion)
    {
        // Starts from no account, so nothing set earlier survives; none leaves it absent.
        account.reset();
        if (accountRegion) {
            account.emplace();
            account->region = *accountRegion;
        }
    }
};

} // namespace ql::test
