#pragma once

namespace ql::test {

class FakeChatServer;

/// The built-in sample's chat: the DEMO members "demo" (contact 1001, signs in with any user name but
/// "demo2") and "demo2" (contact 1002, user name "demo2"), three more contacts of the directory (1005
/// inactive), the directory chat "Demo team" ("ctx-demo-1") that both members have joined, with two
/// messages, and the incident chat of incident 1 ("ibc_1") with one message.
void addSampleChat(FakeChatServer& chat);

} // namespace ql::test
