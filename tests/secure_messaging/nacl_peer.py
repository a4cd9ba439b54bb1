#!/usr/bin/env python3
"""The server and another member's device, written with PyNaCl, for the chat crypto interoperability test.

  nacl_peer.py box DEVICE_PUBLIC_B64 PLAIN      prints {"server": {"nonce", "publicKey", "secret"}}: PLAIN
                                                boxed with a new server key pair for the device
  nacl_peer.py open KEY_B64 NONCE_B64 CT_B64    prints the plaintext that SecretBox(KEY) opens
"""
import base64
import json
import sys

from nacl.public import Box, PrivateKey, PublicKey
from nacl.secret import SecretBox
from nacl.utils import random


def main(argv):
    if argv[1] == "box":
        server = PrivateKey.generate()
        device = PublicKey(base64.b64decode(argv[2], validate=True))
        nonce = random(Box.NONCE_SIZE)
        sealed = Box(server, device).encrypt(argv[3].encode("ascii"), nonce)
        print(json.dumps({"nonce": base64.b64encode(nonce).decode(),
                          "publicKey": base64.b64encode(bytes(server.public_key)).decode(),
                          "secret": base64.b64encode(sealed.ciphertext).decode()}))
        return 0
    if argv[1] == "open":
        box = SecretBox(base64.b64decode(argv[2], validate=True))
        plain = box.decrypt(base64.b64decode(argv[4], validate=True), base64.b64decode(argv[3], validate=True))
        sys.stdout.buffer.write(plain)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
