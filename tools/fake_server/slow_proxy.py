#!/usr/bin/python3
"""A hostile loopback proxy in front of ql-fake-server's member API, for trying the client against a slow server.

    slow_proxy.py --hosts-in /tmp/ql-hosts.json --hosts-out /tmp/ql-slow-hosts.json \
        --trickle /api/v2/notifications/messages [--mode trickle|stall|cut|portal|refuse] [--length N]
        [--switch FILE] [--times N] [--log FILE]

Requests whose path starts with a --trickle prefix (any method given with --methods, GET by default) are answered
by the proxy itself: in "trickle" mode announcing a body of --length bytes (2147483648 unless given) and sending one
byte of it a second, in "stall" mode not at all (the connection stays open until the client closes it), in "cut" mode
with the member API's own answer cut half-way: its status and headers (Content-Length as announced), the first half
of its body, then the connection is closed (the member API has taken the request), in "portal" mode with a hotel
Wi-Fi login page (200, text/html) as a captive portal answers, in "refuse" mode with 401 and an error body. With --switch this happens only while FILE exists (sign in first, then
create it), with --times only to the first N such requests. Every other request is passed to the member API
named in the hosts file, one connection per request. The hosts file written points the member API of every
environment and region at the proxy; the rest stays as it was. Listens on 127.0.0.1 only and logs one line per
request with the monotonic time, so the log gives when each request arrived and how long a trickled one was held.
"""

import argparse
import asyncio
import json
import os
import sys
import time
from urllib.parse import urlsplit


def now():
    return f"{time.monotonic():.3f}"


class Proxy:
    def __init__(self, upstream, prefixes, methods, mode, log, length=2147483648, switch=None, times=None):
        self.times = times
        self.length = length
        self.switch = switch
        self.upstream = upstream
        self.prefixes = prefixes
        self.methods = methods
        self.mode = mode
        self.log = log
        self.open_slow = 0

    def write_log(self, text):
        self.log.write(f"{now()} {text}\n")
        self.log.flush()

    async def handle(self, reader, writer):
        try:
            while True:
                head = await reader.readuntil(b"\r\n\r\n")
                lines = head.decode("latin-1").split("\r\n")
                method, target, _ = lines[0].split(" ", 2)
                length = 0
                for line in lines[1:]:
                    name, _, value = line.partition(":")
                    if name.strip().lower() == "content-length":
                        length = int(value.strip())
                body = await reader.readexactly(length) if length else b""
                path = target.split("?", 1)[0]
                slow = self.switch is None or os.path.exists(self.switch)
                if self.times is not None and self.times <= 0:
                    slow = False
                if slow and method in self.methods and any(path.startswith(p) for p in self.prefixes):
                    if self.times is not None:
                        self.times -= 1
                    if self.mode == "cut":
                        await self.cut(method, path, head, body, writer)
                    elif self.mode in ("portal", "refuse"):
                        self.answer(method, path, writer)
                        await writer.drain()
                        continue
                    else:
                        await self.slow(method, path, reader, writer)
                    return
                self.write_log(f"pass {method} {path}")
                await self.forward(head, body, writer)
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        finally:
            writer.close()

    async def slow(self, method, path, reader, writer):
        self.open_slow += 1
        started = time.monotonic()
        self.write_log(f"{self.mode} {method} {path} (open: {self.open_slow})")
        try:
            if self.mode == "trickle":
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                             + f"Content-Length: {self.length}\r\n\r\n[".encode())
                await writer.drain()
                while True:
                    await asyncio.sleep(1)
                    writer.write(b" ")
                    await writer.drain()
            else:
                await reader.read()  # until the client closes the connection
        except (ConnectionError, asyncio.CancelledError):
            pass
        finally:
            self.open_slow -= 1
            self.write_log(f"closed {method} {path} after {time.monotonic() - started:.1f} s (open: {self.open_slow})")

    def answer(self, method, path, writer):
        if self.mode == "portal":
            status, kind = "200 OK", "text/html; charset=utf-8"
            body = (b"<!DOCTYPE html><html><head><title>Hotel Wi-Fi</title></head><body><h1>Welcome</h1>"
                    b"<form method=\"post\" action=\"/login\">Room <input name=\"room\"> <button>Connect</button>"
                    b"</form></body></html>")
        else:
            status, kind = "401 Unauthorized", "application/json"
            body = b'{"error":{"code":401,"message":"Unauthorized"}}'
        writer.write(f"HTTP/1.1 {status}\r\nContent-Type: {kind}\r\nContent-Length: {len(body)}\r\n\r\n".encode()
                     + body)
        self.write_log(f"{self.mode} {method} {path}: {status}")

    async def cut(self, method, path, head, body, writer):
        answer_head, answer_body = await self.ask_upstream(head, body)
        half = answer_body[:len(answer_body) // 2]
        writer.write(answer_head + half)
        await writer.drain()
        self.write_log(f"cut {method} {path}: {len(half)} of {len(answer_body)} bytes, then closed")

    async def forward(self, head, body, writer):
        answer_head, answer_body = await self.ask_upstream(head, body)
        # The answer goes back as it came; the client's connection stays open for its next request.
        writer.write(answer_head + answer_body)
        await writer.drain()

    async def ask_upstream(self, head, body):
        host, port = self.upstream
        up_reader, up_writer = await asyncio.open_connection(host, port)
        lines = head.decode("latin-1").split("\r\n")
        kept = [line for line in lines[1:] if line and not line.lower().startswith("connection:")]
        request = "\r\n".join([lines[0]] + kept + ["Connection: close", "", ""]).encode("latin-1")
        up_writer.write(request + body)
        await up_writer.drain()
        head = await up_reader.readuntil(b"\r\n\r\n")
        length = 0
        for line in head.decode("latin-1").split("\r\n")[1:]:
            name, _, value = line.partition(":")
            if name.strip().lower() == "content-length":
                length = int(value.strip())
        answer = await up_reader.readexactly(length) if length else b""
        up_writer.close()
        return head, answer


async def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--hosts-in", required=True)
    parser.add_argument("--hosts-out", required=True)
    parser.add_argument("--trickle", action="append", default=[], help="path prefix answered slowly")
    parser.add_argument("--methods", default="GET")
    parser.add_argument("--mode", choices=["trickle", "stall", "cut", "portal", "refuse"], default="trickle")
    parser.add_argument("--length", type=int, default=2147483648)
    parser.add_argument("--switch")
    parser.add_argument("--times", type=int, help="only the first N matching requests")
    parser.add_argument("--log", default="-")
    args = parser.parse_args()

    with open(args.hosts_in, encoding="utf-8") as f:
        hosts = json.load(f)
    origin = urlsplit(hosts["memberApi"]["qa1"]["us"])
    if origin.hostname not in ("127.0.0.1", "localhost"):
        sys.exit("the member API is not on loopback")
    log = sys.stdout if args.log == "-" else open(args.log, "a", encoding="utf-8")
    proxy = Proxy((origin.hostname, origin.port), args.trickle, set(args.methods.split(",")), args.mode, log,
                  args.length, args.switch, args.times)
    server = await asyncio.start_server(proxy.handle, "127.0.0.1", 0)
    mine = f"http://127.0.0.1:{server.sockets[0].getsockname()[1]}"
    for environment in hosts["memberApi"].values():
        for region in environment:
            environment[region] = mine
    hosts["memberApiEu"] = mine
    with open(args.hosts_out, "w", encoding="utf-8") as f:
        json.dump(hosts, f, indent=2)
    proxy.write_log(f"listening on {mine}, member API {origin.geturl()}")
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
