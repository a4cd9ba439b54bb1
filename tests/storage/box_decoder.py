#!/usr/bin/env python3
"""An independent reader and writer of box files, for the tests.

  box_decoder.py frame --key-hex K --iv-hex IV --key NAME --text VALUE   prints the frame's bytes as hex
  box_decoder.py decode [--key-hex K] FILE                                 prints every frame as JSON
"""
import argparse
import hashlib
import json
import struct
import sys
import zlib

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def key_crc(key):
    return zlib.crc32(hashlib.sha256(key).digest()) if key else 0


def encrypt(key, iv, plain):
    padder = padding.PKCS7(128).padder()
    padded = padder.update(plain) + padder.finalize()
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return iv + encryptor.update(padded) + encryptor.finalize()


def decrypt(key, data):
    iv, body = data[:16], data[16:]
    decryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
    padded = decryptor.update(body) + decryptor.finalize()
    unpadder = padding.PKCS7(128).unpadder()
    return unpadder.update(padded) + unpadder.finalize()


def text_frame(key, iv, name, text):
    encoded = text.encode("utf-8")
    value = bytes([4]) + struct.pack("<I", len(encoded)) + encoded
    if key:
        value = encrypt(key, iv, value)
    name_bytes = name.encode("utf-8")
    body = bytes([1, len(name_bytes)]) + name_bytes + value
    head = struct.pack("<I", 4 + len(body) + 4) + body
    return head + struct.pack("<I", zlib.crc32(head, key_crc(key)))


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            raise ValueError("Not enough bytes available.")
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def byte(self):
        return self.take(1)[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def double(self):
        return struct.unpack("<d", self.take(8))[0]

    def i64(self):
        return struct.unpack("<q", self.take(8))[0]

    def text(self):
        return self.take(self.u32()).decode("utf-8")

    def value(self):
        t = self.byte()
        if t == 0:
            return {"t": 0}
        if t == 1:
            return {"t": 1, "v": int(self.double())}
        if t == 2:
            return {"t": 2, "v": self.double()}
        if t == 3:
            return {"t": 3, "v": self.byte() != 0}
        if t == 4:
            return {"t": 4, "v": self.text()}
        if t == 5:
            return {"t": 5, "v": list(self.take(self.u32()))}
        if t == 6:
            return {"t": 6, "v": [int(self.double()) for _ in range(self.u32())]}
        if t == 7:
            return {"t": 7, "v": [self.double() for _ in range(self.u32())]}
        if t == 8:
            return {"t": 8, "v": [self.byte() != 0 for _ in range(self.u32())]}
        if t == 9:
            return {"t": 9, "v": [self.text() for _ in range(self.u32())]}
        if t == 10:
            return {"t": 10, "v": [self.value() for _ in range(self.u32())]}
        if t == 11:
            return {"t": 11, "v": [[self.value(), self.value()] for _ in range(self.u32())]}
        if t == 12:
            return {"t": 12, "v": self.i64()}
        if t == 13:
            return {"t": 13, "v": [self.i64() for _ in range(self.u32())]}
        if t >= 32:
            fields = {}
            for _ in range(self.byte()):
                index = self.byte()
                fields[str(index)] = self.value()
            return {"t": t, "fields": fields}
        raise ValueError("unknown type %d" % t)


def decode(data, key):
    start = key_crc(key)
    frames = []
    pos = 0
    while len(data) - pos >= 4:
        length = struct.unpack_from("<I", data, pos)[0]
        if length < 8 or length > len(data) - pos:
            break
        body = data[pos:pos + length - 4]
        if zlib.crc32(body, start) != struct.unpack_from("<I", data, pos + length - 4)[0]:
            break
        kind = body[4]
        if kind == 0:
            name, rest = struct.unpack_from("<I", body, 5)[0], body[9:]
        elif kind == 1:
            n = body[5]
            name, rest = body[6:6 + n].decode("utf-8"), body[6 + n:]
        else:
            break
        frame = {"offset": pos, "length": length, "key": name, "deleted": not rest}
        if rest:
            plain = decrypt(key, rest) if key else rest
            frame["value"] = Reader(plain).value()
        frames.append(frame)
        pos += length
    return {"frames": frames, "validLength": pos, "size": len(data)}


def main():
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="command", required=True)
    f = sub.add_parser("frame")
    f.add_argument("--key-hex", default="")
    f.add_argument("--iv-hex", default="")
    f.add_argument("--key", required=True)
    f.add_argument("--text", required=True)
    d = sub.add_parser("decode")
    d.add_argument("--key-hex", default="")
    d.add_argument("file")
    args = parser.parse_args()
    key = bytes.fromhex(args.key_hex)
    if args.command == "frame":
        print(text_frame(key, bytes.fromhex(args.iv_hex), args.key, args.text).hex())
    else:
        with open(args.file, "rb") as stream:
            json.dump(decode(stream.read(), key), sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
