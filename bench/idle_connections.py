#!/usr/bin/env python3
"""Holds COUNT idle connections open to 127.0.0.1:PORT for SECONDS, as idle or hostile
clients would: each connects and sends nothing; one the server closes is opened again at
once. The connections come from 127.0.0.2 to 127.0.0.9 in turn, as from 8 machines.
Prints one JSON line: connections opened in all, and how many the server closed or refused.

    idle_connections.py PORT COUNT SECONDS
"""
import json
import selectors
import socket
import sys
import time

port, count, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
selector = selectors.DefaultSelector()
opened = closed = failed = 0


def open_one(index):
    global opened, failed
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.bind((f"127.0.0.{2 + index % 8}", 0))
    try:
        sock.connect(("127.0.0.1", port))
    except OSError:
        failed += 1
        sock.close()
        return
    opened += 1
    selector.register(sock, selectors.EVENT_READ, index)


for i in range(count):
    open_one(i)
end = time.monotonic() + seconds
while time.monotonic() < end:
    for key, _ in selector.select(timeout=0.1):
        sock = key.fileobj
        try:
            data = sock.recv(65536)
        except OSError:
            data = b""
        if not data:  # closed by the server: come back at once
            closed += 1
            selector.unregister(sock)
            sock.close()
            open_one(key.data)
for key in list(selector.get_map().values()):
    key.fileobj.close()
print(json.dumps({"opened": opened, "closed_by_server": closed, "connect_failed": failed}))
