/*
 * Keeps the environment text in a function-local static, built on first use, so the setter and
 * both queries share one value.
 */
#include "ql_logging/log_environment.h"

using namespace Qt::StringLiterals;

namespace ql {
namespace {
QString& environmentText()
{
    static QString text;
    return text;
}
} // namespace

void setCurrentEnvironment(const QString& environment)
{
    environmentText() = environment;
}

QString currentEnvironment()
{
    return environmentText();
}

bool isProductionEnvironment()
{
    return environmentText() == "Environment.prod"_L1;
}

} // namespace ql
