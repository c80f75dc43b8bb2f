#!/usr/bin/env python3
"""An X server that hangs up in the middle of a client's set-up.

It accepts connections on display NUMBER, answers the connection set-up, every QueryExtension
(the screen saver and Generic Event extensions are present, nothing else) and GetProperty (an
empty property), takes CreateGC, and closes the connection at the first other request: the moment a real
server that dies right after a client connected would leave it. Each hang-up adds a line to
the log file.
    x11_hangup_server.py NUMBER LOG
"""

import os
import signal
import socket
import struct
import sys

PRESENT = {b"MIT-SCREEN-SAVER": (140, 90, 160), b"Generic Event Extension": (141, 0, 0)}
QUERY_EXTENSION = 98
GET_PROPERTY = 20
CREATE_GC = 55  # Xlib makes the default graphics context while it opens the display


def pad(data):
    return data + b"\0" * (-len(data) % 4)


def setup_reply():
    vendor = pad(b"hangup")
    formats = struct.pack("<BBB5x", 24, 32, 32)
    visual = struct.pack("<IBBHIII4x", 0x21, 4, 8, 256, 0xFF0000, 0xFF00, 0xFF)
    depth = struct.pack("<BxH4x", 24, 1) + visual
    screen = struct.pack("<IIIIIHHHHHHIBBBB", 0x100, 0x20, 0xFFFFFF, 0, 0, 640, 480, 170, 127,
                         1, 1, 0x21, 0, 0, 24, 1) + depth
    body = struct.pack("<IIIIHHBBBBBBBB4x", 1, 0x200000, 0x1FFFFF, 0, len(b"hangup"), 0xFFFF,
                       1, 1, 0, 0, 32, 32, 8, 255) + vendor + formats + screen
    return struct.pack("<BxHHH", 1, 11, 0, len(body) // 4) + body


def read_exactly(connection, count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            raise ConnectionError
        data += chunk
    return data


def serve(connection):
    head = read_exactly(connection, 12)
    name_length, data_length = struct.unpack("<HH", head[6:10])
    read_exactly(connection, len(pad(b"x" * name_length)) + len(pad(b"x" * data_length)))
    connection.sendall(setup_reply())
    sequence = 0
    while True:
        opcode, _, length = struct.unpack("<BBH", read_exactly(connection, 4))
        body = read_exactly(connection, max(length, 1) * 4 - 4)
        sequence += 1
        if opcode == QUERY_EXTENSION:
            name = body[4:4 + struct.unpack("<H", body[0:2])[0]]
            present, major, event, error = (1,) + PRESENT[name] if name in PRESENT else (0, 0, 0, 0)
            connection.sendall(struct.pack("<BxHIBBBB20x", 1, sequence & 0xFFFF, 0, present,
                                           major, event, error))
        elif opcode == GET_PROPERTY:
            connection.sendall(struct.pack("<BBHIIII12x", 1, 0, sequence & 0xFFFF, 0, 0, 0, 0))
        elif opcode != CREATE_GC:
            return


def main():
    number, log = sys.argv[1], sys.argv[2]
    path = "/tmp/.X11-unix/X" + number
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(4)
    # Ended by the test's clean-up: the socket goes with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        while True:
            connection, _ = listener.accept()
            try:
                serve(connection)
            except ConnectionError:
                pass
            connection.close()
            with open(log, "a") as out:
                out.write("hung up\n")
    finally:
        os.unlink(path)


if __name__ == "__main__":
    main()
