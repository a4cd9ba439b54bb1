/*
 * Fills a chat server with fixed sample data, in an order that builds on itself: people first,
 * then a directory chat and its messages, then an incident chat. Later calls refer to people by
 * the member keys given here, so a renamed key has to change in every call that uses it.
 */
#include "sample_chat.h"

#include "kit/fake_chat_server.h"

namespace ql::test {

void addSampleChat(FakeChatServer& chat)
{
    // The access tokens of the sample's sign-in and token-refresh answers.
    const QString header = QStringLiteral("eyJhbGciOiJub25lIiwidHlwIjoiSldUIn0.");
    // Both tokens in the inner list belong to this one member and share the header prefix. They
    // have to match the sign-in and refresh answers exactly, or the server could not tie a request
    // to the member.
    chat.addMember(
        {QStringLiteral("demo"),
         {header + QStringLiteral("eyJvcmdJZCI6IjEiLCJzdWIiOiJmYWtlLWFjY291bnQtMDAwMSJ9.fake-signature"),
          header + QStringLiteral("eyJvcmdJZCI6IjEiLCJzdWIiOiJmYWtlLWFjY291bnQtMDAwMSIsInJlZnJlc2hlZCI6dHJ1ZX0.fake-signature")},
         QStringLiteral("1001"),
         QStringLiteral("Demo"),
         QStringLiteral("Member"),
         {QStringLiteral("Operations")}});
    chat.addMember(
        {QStringLiteral("demo2"),
         {header + QStringLiteral("eyJvcmdJZCI6IjEiLCJzdWIiOiJmYWtlLWFjY291bnQtMDAwMiJ9.fake-signature"),
          header + QStringLiteral("eyJvcmdJZCI6IjEiLCJzdWIiOiJmYWtlLWFjY291bnQtMDAwMiIsInJlZnJlc2hlZCI6dHJ1ZX0.fake-signature")},
         QStringLiteral("1002"),
         QStringLiteral("Dana"),
         QStringLiteral("Second"),
         {QStringLiteral("Security")}});
    chat.addContact(QStringLiteral("1003"), QStringLiteral("Colleague"), QStringLiteral("One"), {QStringLiteral("Facilities")});
    chat.addContact(QStringLiteral("1004"), QStringLiteral("Robin"), QStringLiteral("Reyes"),
                    {QStringLiteral("Security"), QStringLiteral("First aid")});
    // The empty list leaves this contact without any group, and the final false makes it the
    // inactive one.
    chat.addContact(QStringLiteral("1005"), QStringLiteral("Former"), QStringLiteral("Colleague"), {}, false);

    // The returned id is kept because both posts below need it to reach this chat.
    const QString team = chat.createChat(QStringLiteral("demo"), {QStringLiteral("demo2")}, QStringLiteral("Demo team"),
                                         QStringLiteral("DIRECTORY"), true, QStringLiteral("ctx-demo-1"));
    chat.postText(team, QStringLiteral("demo2"), QStringLiteral("Welcome to the demo team chat."));
    chat.postText(team, QStringLiteral("demo"), QStringLiteral("Thanks! Glad to be here."));
    // No id is needed here, as the message goes in with the same call.
    chat.openIncidentChat(
        QStringLiteral("1"), QStringLiteral("Fire alarm, main building"), {QStringLiteral("demo"), QStringLiteral("demo2")},
        {{QStringLiteral("demo2"), QStringLiteral("Everyone out of the main building is at the assembly point.")}});
}

} // namespace ql::test
