#include "ql_logging/log.h"

#include <QDebug>

namespace ql {

void Log::t(const QString& tag, const QString& message, std::exception_ptr) { qInfo().noquote() << tag << message; }
void Log::d(const QString& tag, const QString& message, std::exception_ptr) { qInfo().noquote() << tag << message; }
void Log::i(const QString& tag, const QString& message, std::exception_ptr) { qInfo().noquote() << tag << message; }
void Log::w(const QString& tag, const QString& message, std::exception_ptr) { qInfo().noquote() << tag << message; }
void Log::e(const QString& tag, const QString& message, std::exception_ptr) { qInfo().noquote() << tag << message; }
void Log::f() {}
void Log::registerSecret(const QString&) {}
void Log::forgetSecret(const QString&) {}
QString Log::redact(const QString& text) { return text; }

} // namespace ql
