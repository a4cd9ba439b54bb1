#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace ql {

/// The member-API environment the app talks to. The session stores it as its text form
/// ("Environment.qa1").
enum class Environment { dev3, qa1, prod };

/// Every environment, in declaration order.
const QList<Environment>& environmentValues();

/// The bare name: "dev3", "qa1" or "prod".
QString name(Environment environment);

/// The stored text form: "Environment." followed by the name.
QString toString(Environment environment);

/// The environment whose text form equals `text` exactly; none for any other text.
std::optional<Environment> environmentFromString(const QString& text);

/// The build's default environment (qa1). Evaluated once per process; while it searches the values it
/// writes the console line "*******defaultEnvString=qa1" for each value it tests.
Environment defaultEnv();

} // namespace ql
