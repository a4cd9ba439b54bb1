#!/usr/bin/env python3
"""An independent reader of the encrypted document database files, for the tests.

  document_db_decoder.py selftest                    checks Salsa20/20-128 against eSTREAM vectors
  document_db_decoder.py decode --password P FILE    prints the file decoded, one entry a line:
      META <the meta line as stored>
      CODEC <the decrypted codec text of the meta line>
      RECORD <the decrypted text of a record line>

Salsa20 is written out here (the cryptography package has no Salsa20): key = MD5(password), each value
is base64(8-byte nonce) + base64(Salsa20/20 ciphertext).
"""
import argparse
import base64
import hashlib
import json
import struct
import sys

MASK = 0xFFFFFFFF
TAU = b"expand 16-byte k"


def rotl(v, c):
    return ((v << c) & MASK) | (v >> (32 - c))


def quarter(x, a, b, c, d):
    x[b] ^= rotl((x[a] + x[d]) & MASK, 7)
    x[c] ^= rotl((x[b] + x[a]) & MASK, 9)
    x[d] ^= rotl((x[c] + x[b]) & MASK, 13)
    x[a] ^= rotl((x[d] + x[c]) & MASK, 18)


def block(key16, nonce8, counter):
    k = struct.unpack("<4I", key16)
    c = struct.unpack("<4I", TAU)
    n = struct.unpack("<2I", nonce8)
    state = [c[0], k[0], k[1], k[2], k[3], c[1], n[0], n[1],
             counter & MASK, counter >> 32, c[2], k[0], k[1], k[2], k[3], c[3]]
    x = list(state)
    for _ in range(10):
        quarter(x, 0, 4, 8, 12)
        quarter(x, 5, 9, 13, 1)
        quarter(x, 10, 14, 2, 6)
        quarter(x, 15, 3, 7, 11)
        quarter(x, 0, 1, 2, 3)
        quarter(x, 5, 6, 7, 4)
        quarter(x, 10, 11, 8, 9)
        quarter(x, 15, 12, 13, 14)
    return struct.pack("<16I", *[(a + b) & MASK for a, b in zip(x, state)])


def keystream(key16, nonce8, length, first_block=0):
    out = bytearray()
    counter = first_block
    while len(out) < length:
        out += block(key16, nonce8, counter)
        counter += 1
    return bytes(out[:length])


def xor(data, stream):
    return bytes(a ^ b for a, b in zip(data, stream))


VECTORS = [  # eSTREAM Salsa20/20, 128-bit keys: key, IV, first block, 64 bytes of keystream
    ("80000000000000000000000000000000", "0000000000000000", 0,
     "4DFA5E481DA23EA09A31022050859936DA52FCEE218005164F267CB65F5CFD7F"
     "2B4F97E0FF16924A52DF269515110A07F9E460BC65EF95DA58F740B7D1DBB0AA"),
    ("80000000000000000000000000000000", "0000000000000000", 3,
     "DA9C1581F429E0A00F7D67E23B730676783B262E8EB43A25F55FB90B3E753AEF"
     "8C6713EC66C51881111593CCB3E8CB8F8DE124080501EEEB389C4BCB6977CF95"),
    ("00400000000000000000000000000000", "0000000000000000", 0,
     "0471076057830FB99202291177FBFE5D38C888944DF8917CAB82788B91B53D1C"
     "FB06D07A304B18BB763F888A61BB6B755CD58BEC9C4CFB7569CB91862E79C459"),
    ("0053A6F94C9FF24598EB3E91E4378ADD", "0D74DB42A91077DE", 0,
     "05E1E7BEB697D999656BF37C1B978806735D0B903A6007BD329927EFBE1B0E2A"
     "8137C1AE291493AA83A821755BEE0B06CD14855A67E46703EBF8F3114B584CBA"),
]


def selftest():
    for key, iv, first, expected in VECTORS:
        got = keystream(bytes.fromhex(key), bytes.fromhex(iv), 64, first).hex().upper()
        if got != expected:
            print("vector %s/%s block %d: %s" % (key, iv, first, got), file=sys.stderr)
            return 1
    print("ok")
    return 0


def decrypt(key16, text):
    if len(text) < 12 or not text[11:12] == "=":
        raise ValueError("no nonce: %r" % text[:12])
    nonce = base64.b64decode(text[:12], validate=True)
    cipher = base64.b64decode(text[12:], validate=True)
    plain = xor(cipher, keystream(key16, nonce, len(cipher)))
    return plain.decode("utf-8")


def decode(password, path):
    key16 = hashlib.md5(password.encode("utf-8")).digest()
    with open(path, "rb") as f:
        lines = f.read().decode("utf-8").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    out = []
    for i, line in enumerate(lines):
        line = line[:-1] if line.endswith("\r") else line
        if i == 0 or line.startswith("{"):
            meta = json.loads(line)
            if not isinstance(meta, dict) or "version" not in meta:
                raise ValueError("line %d is no meta entry" % (i + 1))
            out.append("META " + line)
            out.append("CODEC " + decrypt(key16, meta["codec"]))
        else:
            out.append("RECORD " + decrypt(key16, line))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
    return 0


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    sub.add_parser("selftest")
    dec = sub.add_parser("decode")
    dec.add_argument("--password", required=True)
    dec.add_argument("file")
    args = parser.parse_args()
    if args.command == "selftest":
        return selftest()
    return decode(args.password, args.file)


if __name__ == "__main__":
    sys.exit(main())
