#pragma once

// Small records of the test tree that exercise every kind of member the record mechanism offers.

#include "kernel/json/enum_table.h"
#include "kernel/json/record.h"

namespace ql::fixture {

enum class Kind { incident, directory, video };

constexpr auto jsonEnumTable(Kind)
{
    return json::enumTable<Kind>("Kind", {{Kind::incident, "incident", "INCIDENT"},
                                          {Kind::directory, "directory", "DIRECTORY"},
                                          {Kind::video, "video", "VIDEO_CALL"}});
}

/// Two date converters and a secret member.
struct Token {
    QDateTime grantDate;
    QDateTime expireDate;
    QString value;
    QL_RECORD(Token);
};

/// An id converter, a renamed key, defaults and an optional member.
struct Contact {
    QString id;
    QString firstName;
    QString lastName;
    QList<QString> groups;
    bool smUser = false;
    std::optional<QString> awayMessage;
    QL_RECORD(Contact);
};

/// Enumerations, nested records and lists, a map, a set, numbers and dates.
struct Chat {
    QString channel;
    Kind kind = Kind::incident;
    std::optional<Kind> previousKind;
    std::optional<qint64> joinedAt;
    double score = 0;
    QMap<QString, QString> labels;
    json::OrderedSet<qint64> contactIds;
    std::optional<QList<Contact>> members;
    QDateTime createdAt;
    std::optional<QDateTime> readAt;
    std::optional<json::Number> stamp;
    std::optional<Token> token;
    QL_RECORD(Chat);
};

/// Integers and reals side by side.
struct Sample {
    qint64 z = 0;
    double a = 0;
    qint64 b = 0;
    qint64 t = 0;
    QL_RECORD(Sample);
};

/// Equal by message and contact alone, whatever the times.
struct Receipt {
    QString messageId;
    QString contactId;
    std::optional<qint64> readAt;
    QL_RECORD(Receipt);
};

/// Declares one JSON key twice: its first use must fail.
struct SameKeyTwice {
    QString first;
    QString second;
    QL_RECORD(SameKeyTwice);
};

} // namespace ql::fixture
