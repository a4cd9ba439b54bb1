#pragma once

#include "ql_local_storage/box_codec.h"
#include "ql_local_storage/box_value.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace ql {

class Box;

/// An account as older versions kept it in the stored-accounts box "accounts_box" (record type 1).
/// Every field may be absent. The text form never shows the tokens.
class AccountBoxModel final : public BoxRecord {
public:
    static constexpr int kTypeId = 1;
    static constexpr int kFieldCount = 16;
    /// The name of the stored-accounts box.
    static QString boxName() { return QStringLiteral("accounts_box"); }

    std::optional<QString> id;               // 0
    std::optional<QString> contactId;        // 1
    std::optional<QString> extraText2;       // 2
    std::optional<QString> firstName;        // 3
    std::optional<QString> lastName;         // 4
    std::optional<QString> accessToken;      // 5
    std::optional<QString> refreshToken;     // 6
    std::optional<QString> status;           // 7
    std::optional<QString> extraText8;       // 8
    std::optional<QString> organizationId;   // 9
    std::optional<QString> organizationName; // 10
    std::optional<bool> extraFlag11;         // 11
    std::optional<QString> prioritySound;    // 12
    std::optional<QString> nonPrioritySound; // 13
    std::optional<QString> region;           // 14
    std::optional<QString> deviceId;         // 15

    int boxTypeId() const override { return kTypeId; }
    QString boxTypeName() const override { return QStringLiteral("AccountBoxModel"); }
    bool equals(const BoxRecord& other) const override;
    QString toString() const;

    friend bool operator==(const AccountBoxModel& a, const AccountBoxModel& b);
};

/// Reads and writes `AccountBoxModel`: a field count, then per field its index and its value. Writing
/// gives all sixteen fields in order (absent ones as null); reading takes any count and order, ignores
/// unknown indexes and throws `TypeError` for a field of the wrong type.
class AccountBoxModelAdapter final : public BoxAdapter {
public:
    int typeId() const override { return AccountBoxModel::kTypeId; }
    BoxValue::Record read(BoxReader& reader) const override;
    void write(BoxWriter& writer, const BoxRecord& record) const override;

    friend bool operator==(const AccountBoxModelAdapter&, const AccountBoxModelAdapter&) { return true; }
};

/// A typed read view of the open stored-accounts box.
class QLDbBox {
public:
    /// Throws `BoxError` "Box has already been closed." when `box` is not open.
    explicit QLDbBox(std::shared_ptr<Box> box);
    /// Every record of the box, in key order.
    QList<AccountBoxModel> values() const;

private:
    std::shared_ptr<Box> m_box;
};

} // namespace ql
