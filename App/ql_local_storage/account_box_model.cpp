/*
 * Converts account records to and from the box's binary form and offers a typed list of the
 * accounts in a box. A table of member pointers ordered by field index drives comparison, reading
 * and writing, so all three agree on which member belongs to which index. The one Boolean field
 * has no place in that table and is handled apart in each of them.
 */
#include "ql_local_storage/account_box_model.h"

#include "kernel/errors.h"
#include "ql_local_storage/box.h"
#include "ql_local_storage/box_error.h"

#include <array>

using namespace Qt::StringLiterals;

namespace ql {

namespace {

// The text fields by index; index 11 is the Boolean.
std::array<std::optional<QString> AccountBoxModel::*, AccountBoxModel::kFieldCount> textFields()
{
    using M = AccountBoxModel;
    // The position in this list is the index stored on disk, so reordering it would load existing
    // records into the wrong members. The nullptr keeps the place of the Boolean.
    return {&M::id,
            &M::contactId,
            &M::extraText2,
            &M::firstName,
            &M::lastName,
            &M::accessToken,
            &M::refreshToken,
            &M::status,
            &M::extraText8,
            &M::organizationId,
            &M::organizationName,
            nullptr,
            &M::prioritySound,
            &M::nonPrioritySound,
            &M::region,
            &M::deviceId};
}

// Has to name the nullptr slot of textFields, because reading and writing use the member pointer
// of every other index unchecked.
constexpr int kFlagIndex = 11;

QString orNull(const std::optional<QString>& value)
{
    return value.value_or(u"null"_s);
}

} // namespace

bool operator==(const AccountBoxModel& a, const AccountBoxModel& b)
{
    for (const auto field : textFields()) {
        // Skips the empty slot. Two absent texts are equal, but an absent text differs from an
        // empty one.
        if (field && a.*field != b.*field)
            return false;
    }
    return a.extraFlag11 == b.extraFlag11;
}

bool AccountBoxModel::equals(const BoxRecord& other) const
{
    const auto* account = dynamic_cast<const AccountBoxModel*>(&other);
    // For another record type the cast gives null, so the records count as different.
    return account && *account == *this;
}

QString AccountBoxModel::toString() const
{
    return u"AccountBoxModel(id: "_s + orNull(id) + u", firstName: "_s + orNull(firstName) + u", organizationId: "_s
           + orNull(organizationId) + u", organizationName: "_s + orNull(organizationName) + u", status: "_s + orNull(status)
           + u", region: "_s + orNull(region) + u", prioritySound: "_s + orNull(prioritySound) + u", nonPrioritySound: "_s
           + orNull(nonPrioritySound) + u")"_s;
}

BoxValue::Record AccountBoxModelAdapter::read(BoxReader& reader) const
{
    auto account = std::make_shared<AccountBoxModel>();
    const auto fields = textFields();
    // The pairs are collected first (a later pair of an index replaces an earlier one), then typed.
    std::array<BoxValue, AccountBoxModel::kFieldCount> values;
    const int count = reader.readByte();
    for (int i = 0; i < count; ++i) {
        const int index = reader.readByte();
        // Read before the index is checked, since the bytes of an unknown field must be consumed
        // to reach the next pair.
        BoxValue value = reader.readValue();
        if (index < AccountBoxModel::kFieldCount)
            values[std::size_t(index)] = std::move(value);
    }
    for (int index = 0; index < AccountBoxModel::kFieldCount; ++index) {
        const BoxValue& value = values[std::size_t(index)];
        // Covers an index the record did not contain as well as one stored as null; both leave the
        // field absent.
        if (value.isNull())
            continue;
        if (index == kFlagIndex) {
            const bool* flag = value.as<bool>();
            if (!flag)
                throw TypeError((u"type '"_s + value.kindName() + u"' is not a subtype of type 'bool?'"_s).toStdString());
            account->extraFlag11 = *flag;
        } else {
            const QString* text = value.as<QString>();
            if (!text)
                throw TypeError((u"type '"_s + value.kindName() + u"' is not a subtype of type 'String?'"_s).toStdString());
            (*account).*fields[std::size_t(index)] = *text;
        }
    }
    return account;
}

void AccountBoxModelAdapter::write(BoxWriter& writer, const BoxRecord& record) const
{
    // Casting to a reference throws std::bad_cast for another record type, before a byte is
    // written.
    const auto& account = dynamic_cast<const AccountBoxModel&>(record);
    const auto fields = textFields();
    writer.writeByte(AccountBoxModel::kFieldCount);
    for (int index = 0; index < AccountBoxModel::kFieldCount; ++index) {
        writer.writeByte(quint8(index));
        if (index == kFlagIndex) {
            // An absent flag is still written as null, so the number of pairs matches the count
            // written first.
            writer.writeValue(account.extraFlag11 ? BoxValue(*account.extraFlag11) : BoxValue());
        } else {
            const std::optional<QString>& text = account.*fields[std::size_t(index)];
            writer.writeValue(text ? BoxValue(*text) : BoxValue());
        }
    }
}

QLDbBox::QLDbBox(std::shared_ptr<Box> box) : m_box(std::move(box))
{
    // A null box is reported in the same way as a closed one.
    if (!m_box || !m_box->isOpen())
        throw BoxError(u"Box has already been closed."_s);
}

QList<AccountBoxModel> QLDbBox::values() const
{
    QList<AccountBoxModel> accounts;
    for (const BoxValue& value : m_box->values()) {
        // Values that are not account records are passed over, so the list can be shorter than the
        // box.
        if (const auto* record = value.as<BoxValue::Record>()) {
            if (const auto* account = dynamic_cast<const AccountBoxModel*>(record->get()))
                accounts.append(*account);
        }
    }
    return accounts;
}

} // namespace ql
