#!/usr/bin/python3
"""The second member "demo2" as a device of its own (PyNaCl), talking to a running ql-fake-server.

It signs in as demo2, registers a device with a new key pair, opens the organisation and chat keys the
server boxed for it, and publishes sealed records on a chat's channel as demo2's device does, so a running
client signed in as "demo" receives them. It shares no code with the client.

  demo2_peer.py HOSTS_FILE texts CONTEXT [--count N] [--size CHARS] [--text T] [--push] [--every SECONDS]
      publishes N TEXT records (default 1) of the text given, or of SIZE characters ("x" repeated), each
      numbered when N > 1 ("<text> 1", "<text> 2", ...); --push also publishes the chat push payload after
      each; prints the count and the time taken.
  demo2_peer.py HOSTS_FILE history CONTEXT
      prints the number of records on the chat's channel and the ids of demo2's TEXT records.
  demo2_peer.py HOSTS_FILE receipts CONTEXT
      pages the whole chat and its utility channel and prints, for demo2's TEXT records, how many have one
      download receipt of another member, more than one, and none.
  demo2_peer.py HOSTS_FILE forged-leave CONTEXT --member CONTACT_ID
      publishes, as demo2, a sealed LEAVE record in another member's name (a forgery the client drops).
  demo2_peer.py HOSTS_FILE rename CONTEXT --text NAME
      renames the chat through the server (which publishes the NAME_CHANGE record from demo2).
  demo2_peer.py HOSTS_FILE create NAME --member CONTACT_ID[,CONTACT_ID...]
      creates a directory chat named NAME with the members given (the server invites them).
  demo2_peer.py HOSTS_FILE typing CONTEXT [--count N] [--every SECONDS]
      publishes "typing": true N times (default 1) on the chat's utility channel, then "typing": false.
  demo2_peer.py HOSTS_FILE junk CONTEXT [--count N]
      publishes, as demo2, N rounds (default 1) of five malformed records on the chat's channel: a box that
      does not open with the chat key, a sealed record of an unknown type, one without an id, a TEXT
      without content and a plain (unsealed) TEXT; the client refuses each.

HOSTS_FILE is the file `ql-fake-server --hosts-out` wrote.
"""
import argparse
import base64
import http.client
import json
import sys
import time
import urllib.parse
import uuid

from nacl.public import Box, PrivateKey, PublicKey
from nacl.secret import SecretBox


class Origin:
    """One keep-alive connection to a loopback origin."""

    def __init__(self, origin):
        parsed = urllib.parse.urlsplit(origin)
        if parsed.hostname not in ("127.0.0.1", "localhost", "::1"):
            raise SystemExit("only loopback origins: " + origin)
        self.host, self.port = parsed.hostname, parsed.port
        self.connection = http.client.HTTPConnection(self.host, self.port, timeout=60)

    def request(self, method, target, body=None, headers=None):
        headers = dict(headers or {})
        data = None
        if body is not None:
            data = body if isinstance(body, bytes) else json.dumps(body).encode()
            headers.setdefault("Content-Type", "application/json")
        for attempt in range(2):
            try:
                self.connection.request(method, target, body=data, headers=headers)
                response = self.connection.getresponse()
                payload = response.read()
                return response.status, payload
            except (http.client.HTTPException, ConnectionError):
                self.connection.close()
                self.connection = http.client.HTTPConnection(self.host, self.port, timeout=60)
                if attempt:
                    raise
        raise RuntimeError("unreachable")


def open_cipher(cipher, device):
    box = Box(device, PublicKey(base64.b64decode(cipher["publicKey"])))
    return base64.b64decode(box.decrypt(base64.b64decode(cipher["secret"]), base64.b64decode(cipher["nonce"])))


def seal(record, key):
    sealed = SecretBox(key).encrypt(json.dumps(record, separators=(",", ":")).encode())
    return {"ciphertext": base64.b64encode(sealed.ciphertext).decode(), "nonce": base64.b64encode(sealed.nonce).decode()}


class Demo2:
    def __init__(self, hosts_file):
        with open(hosts_file) as f:
            hosts = json.load(f)
        self.api = Origin(hosts["memberApi"]["prod"]["us"])
        self.pubsub = Origin(hosts["pubSub"])
        status, body = self.api.request(
            "POST", "/api/v2/authorizations/oauth2/token",
            urllib.parse.urlencode({"grant_type": "password", "username": "demo2", "password": "demo"}).encode(),
            {"Content-Type": "application/x-www-form-urlencoded"})
        if status != 200:
            raise SystemExit("sign-in failed: %d %s" % (status, body[:200]))
        self.token = json.loads(body)["accessToken"]["value"]
        self.device = PrivateKey.generate()
        public = base64.b64encode(bytes(self.device.public_key)).decode()
        device_id = "demo2-peer"
        status, body = self.call("PUT", "/api/v2/secure-chats/devices/" + device_id,
                                 {"deviceId": device_id, "publicKey": public, "description": "demo2 peer"})
        if status != 200:
            raise SystemExit("device registration failed: %d %s" % (status, body[:200]))
        registered = json.loads(body)
        self.contact_id = str(registered["contactId"])
        self.pubnub = registered["pubNub"]
        status, body = self.call("GET", "/api/v2/secure-chats/chats?limit=50&page=1&publicKey="
                                 + urllib.parse.quote(public, safe=""))
        if status != 200:
            raise SystemExit("chat list failed: %d %s" % (status, body[:200]))
        self.chats = {}
        for entry in json.loads(body)["content"]:
            if "cipher" in entry:
                self.chats[entry["contextString"]] = (entry["channel"], open_cipher(entry["cipher"], self.device))

    def call(self, method, target, body=None):
        return self.api.request(method, target, body, {"Authorization": "token " + self.token})

    def publish(self, channel, payload):
        target = "/publish/%s/%s/0/%s/0?uuid=%s&auth=%s" % (
            self.pubnub["publishKey"], self.pubnub["subscribeKey"], urllib.parse.quote(channel, safe=""),
            urllib.parse.quote(self.contact_id, safe=""), urllib.parse.quote(self.pubnub["authKey"], safe=""))
        status, body = self.pubsub.request("POST", target, payload)
        if status != 200:
            raise SystemExit("publish failed: %d %s" % (status, body[:200]))
        return json.loads(body)[2]

    def chat(self, context):
        if context not in self.chats:
            raise SystemExit("demo2 holds no key of " + context + "; chats: " + ", ".join(self.chats))
        return self.chats[context]

    def text(self, context, content, push):
        channel, key = self.chat(context)
        record = {"id": str(uuid.uuid4()), "contactId": int(self.contact_id), "type": "TEXT", "from_os": "android",
                  "content": content}
        self.publish(channel, seal(record, key))
        if push:
            data = {"conversation": context, "senderContactId": self.contact_id,
                    "push_purpose": "Secure Collaboration", "alert": "New Secure Message"}
            self.publish(channel + "-push", {"pn_fcm": {"android": {"data": data, "priority": "high"}}, "isQlx": True})
        return record["id"]

    def forged_leave(self, context, member):
        channel, key = self.chat(context)
        record = {"id": str(uuid.uuid4()), "contactId": int(member), "type": "LEAVE", "content": None}
        self.publish(channel, seal(record, key))
        return record["id"]

    def rename(self, context, name):
        status, body = self.call("PATCH", "/api/v2/secure-chats/chats/" + urllib.parse.quote(context, safe=""),
                                 {"channelName": name})
        if status != 200:
            raise SystemExit("rename failed: %d %s" % (status, body[:200]))

    def create(self, name, members):
        status, body = self.call("POST", "/api/v2/secure-chats/chats/invitations",
                                 {"contactIds": [int(m) for m in members], "displayName": name, "chatType": "DIRECTORY"})
        if status != 200:
            raise SystemExit("create failed: %d %s" % (status, body[:200]))
        return json.loads(body)["contextString"]

    def junk(self, context):
        channel, key = self.chat(context)
        sender = int(self.contact_id)
        good = {"id": str(uuid.uuid4()), "contactId": sender, "type": "TEXT", "content": "junk"}
        self.publish(channel, seal(good, bytes(32)))
        self.publish(channel, seal(dict(good, id=str(uuid.uuid4()), type="SHOUT"), key))
        self.publish(channel, seal({k: v for k, v in good.items() if k != "id"}, key))
        self.publish(channel, seal({k: v for k, v in dict(good, id=str(uuid.uuid4())).items() if k != "content"}, key))
        self.publish(channel, dict(good, id=str(uuid.uuid4())))

    def typing(self, context, on):
        channel, _ = self.chat(context)
        self.publish(channel + "-utility", {"contactId": int(self.contact_id), "typing": on, "messageIds": []})

    def history(self, context):
        channel, key = self.chat(context)
        target = "/v3/history/sub-key/%s/channel/%s?max=100000&include_uuid=true&uuid=%s&auth=%s" % (
            self.pubnub["subscribeKey"], urllib.parse.quote(channel, safe=""),
            urllib.parse.quote(self.contact_id, safe=""), urllib.parse.quote(self.pubnub["authKey"], safe=""))
        status, body = self.pubsub.request("GET", target)
        if status != 200:
            raise SystemExit("history failed: %d %s" % (status, body[:200]))
        return json.loads(body)["channels"].get(channel, [])

    def all_records(self, channel):
        """Every record of a channel, oldest first, paged back 100 at a time."""
        records, start = [], None
        while True:
            target = "/v3/history/sub-key/%s/channel/%s?max=100&include_uuid=true" % (
                self.pubnub["subscribeKey"], urllib.parse.quote(channel, safe=""))
            if start is not None:
                target += "&start=%s" % start
            target += "&uuid=%s&auth=%s" % (urllib.parse.quote(self.contact_id, safe=""),
                                             urllib.parse.quote(self.pubnub["authKey"], safe=""))
            status, body = self.pubsub.request("GET", target)
            if status != 200:
                raise SystemExit("history failed: %d %s" % (status, body[:200]))
            page = json.loads(body)["channels"].get(channel, [])
            records = page + records
            if len(page) < 100:
                return records
            start = page[0]["timetoken"]

    def receipts(self, context):
        channel, key = self.chat(context)
        texts = []
        for item in self.all_records(channel):
            payload = item["message"]
            if item.get("uuid") != self.contact_id or "ciphertext" not in payload:
                continue
            try:
                record = json.loads(SecretBox(key).decrypt(base64.b64decode(payload["ciphertext"]),
                                                           base64.b64decode(payload["nonce"])))
            except Exception:
                continue
            if record.get("type") == "TEXT":
                texts.append(record["id"])
        counts = {}
        for item in self.all_records(channel + "-utility"):
            payload = item["message"]
            if item.get("uuid") == self.contact_id or not isinstance(payload, dict):
                continue
            if payload.get("type") != "DOWNLOAD_RECEIPT":
                continue
            for message_id in payload.get("messageIds", []):
                counts[message_id] = counts.get(message_id, 0) + 1
        once = sum(1 for t in texts if counts.get(t, 0) == 1)
        more = sum(1 for t in texts if counts.get(t, 0) > 1)
        return len(texts), once, more, len(texts) - once - more


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("hosts_file")
    parser.add_argument("command", choices=["texts", "history", "receipts", "forged-leave", "rename", "typing", "create", "junk"])
    parser.add_argument("--member")
    parser.add_argument("context")
    parser.add_argument("--count", type=int, default=1)
    parser.add_argument("--size", type=int)
    parser.add_argument("--text", default="Hello from demo2")
    parser.add_argument("--push", action="store_true")
    parser.add_argument("--every", type=float, default=0.0)
    args = parser.parse_args()
    peer = Demo2(args.hosts_file)
    if args.command == "history":
        records = peer.history(args.context)
        print("records", len(records))
        return 0
    if args.command == "receipts":
        texts, once, more, none = peer.receipts(args.context)
        print("texts %d, receipted once %d, more than once %d, never %d" % (texts, once, more, none))
        return 0
    if args.command == "forged-leave":
        if not args.member:
            raise SystemExit("--member is required")
        print("published forged LEAVE", peer.forged_leave(args.context, args.member))
        return 0
    if args.command == "rename":
        peer.rename(args.context, args.text)
        print("renamed")
        return 0
    if args.command == "create":
        if not args.member:
            raise SystemExit("--member is required")
        print("created", peer.create(args.context, args.member.split(",")))
        return 0
    if args.command == "junk":
        for _ in range(args.count):
            peer.junk(args.context)
        print("published %d malformed records" % (5 * args.count))
        return 0
    if args.command == "typing":
        for _ in range(args.count):
            peer.typing(args.context, True)
            if args.every:
                time.sleep(args.every)
        peer.typing(args.context, False)
        print("typing published %d times, then false" % args.count)
        return 0
    started = time.monotonic()
    for i in range(args.count):
        content = "x" * args.size if args.size else args.text
        if args.count > 1:
            content = "%s %d" % (content, i + 1)
        peer.text(args.context, content, args.push)
        if args.every:
            time.sleep(args.every)
    print("published %d in %.1f s" % (args.count, time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
