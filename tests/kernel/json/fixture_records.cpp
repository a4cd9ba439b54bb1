/*
 * Defines the JSON mapping of the fixture records by listing, for each member, its key, whether it
 * may be absent, and any converter. The macros turn these lists into the records' functions.
 * Receipt uses the IO form and supplies its own equality and hash.
 */
#include "fixture_records.h"

#include "kernel/json/converters.h"
#include "kernel/json/record_impl.h"

namespace ql::fixture {

using namespace ql::json;

QL_RECORD_DEFINE(Token, required("grantDate", &Token::grantDate).via(QLDateTimeSerializerFromString {}),
                 required("expireDate", &Token::expireDate).via(QLDateTimeSerializerFromString {}),
                 required("value", &Token::value).secret());

// key() replaces the JSON name given first: lastName is stored under "surname" and groups under
// "groupsName".
QL_RECORD_DEFINE(Contact, required("id", &Contact::id).via(QLIdSerializer {}), required("firstName", &Contact::firstName),
                 required("lastName", &Contact::lastName).key("surname"),
                 withDefault("groups", &Contact::groups, {}).key("groupsName"), withDefault("smUser", &Contact::smUser, false),
                 optional("awayMessage", &Contact::awayMessage));

// createdAt and readAt use different date converters, and Token adds a third, so one Chat covers
// them all.
QL_RECORD_DEFINE(Chat, required("channel", &Chat::channel), required("kind", &Chat::kind),
                 optional("previousKind", &Chat::previousKind), optional("joinedAt", &Chat::joinedAt),
                 withDefault("score", &Chat::score, 0.0), withDefault("labels", &Chat::labels, {}),
                 withDefault("contactIds", &Chat::contactIds, {}), optional("members", &Chat::members),
                 required("createdAt", &Chat::createdAt).via(QLDateTimeSerializer {}),
                 optional("readAt", &Chat::readAt).via(QLDateTimeSerializerFromInt {}), optional("stamp", &Chat::stamp),
                 optional("token", &Chat::token));

QL_RECORD_DEFINE(Sample, required("z", &Sample::z), required("a", &Sample::a), required("b", &Sample::b),
                 required("t", &Sample::t));

QL_RECORD_DEFINE_IO(Receipt, required("messageId", &Receipt::messageId),
                    required("contactId", &Receipt::contactId).via(QLIdSerializer {}), optional("readAt", &Receipt::readAt));

bool Receipt::equals(const Receipt& other) const
{
    return messageId == other.messageId && contactId == other.contactId;
}

// Uses the same two members as equals(), so equal receipts hash alike even when readAt differs.
// "a_b" with "c" and "a" with "b_c" join to the same text, but that is only a collision, since
// equals() compares the members separately.
size_t Receipt::hashValue(size_t seed) const
{
    return qHash(messageId + u'_' + contactId, seed);
}

// The key() call moves second onto "first", which creates the clash.
QL_RECORD_DEFINE(SameKeyTwice, required("first", &SameKeyTwice::first), required("second", &SameKeyTwice::second).key("first"));

} // namespace ql::fixture
