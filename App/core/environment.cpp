/*
 * Turns environments into names and stored texts and back, and finds the default by name. Both
 * searches walk environmentValues(), so an environment absent from that list is never found.
 */
#include "core/environment.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace ql {

namespace {
const auto defaultEnvString = u"qa1"_s;
}

const QList<Environment>& environmentValues()
{
    static const QList<Environment> values {Environment::dev3, Environment::qa1, Environment::prod};
    return values;
}

QString name(Environment environment)
{
    switch (environment) {
    case Environment::dev3:
        return u"dev3"_s;
    case Environment::qa1:
        return u"qa1"_s;
    case Environment::prod:
        return u"prod"_s;
    }
    // Reached only by a value outside the enumerators; toString() then gives "Environment." alone.
    return {};
}

QString toString(Environment environment)
{
    return u"Environment."_s + name(environment);
}

std::optional<Environment> environmentFromString(const QString& text)
{
    for (Environment environment : environmentValues()) {
        if (toString(environment) == text)
            return environment;
    }
    return std::nullopt;
}

Environment defaultEnv()
{
    // A static local is initialised once, even when threads race. The search passes dev3 and stops
    // at qa1, so the line is written twice.
    static const Environment value = [] {
        for (Environment environment : environmentValues()) {
            qDebug().noquote() << u"*******defaultEnvString="_s + defaultEnvString;
            if (name(environment) == defaultEnvString)
                return environment;
        }
        return Environment::qa1;
    }();
    return value;
}

} // namespace ql
