#!/usr/bin/env python3
"""Asks a reader who it is and which tag is in its field, through libdravlink (ctypes).

Run (serial port COM1 unless another name is given; DRAVLINK_COM<n> maps COM<n> to a device):
    python3 inventory.py COM3
The library is loaded as libdravlink.so.3 from the system's library path (after `cmake --install build`
and `ldconfig`), or from the file named by DRAVLINK_LIBRARY, e.g. build/link/libdravlink.so.3 in a build
tree. Exit status: 0 tag found, 1 library, link or reader failure, 2 no tag in the field.
"""
import ctypes
import os
import sys

BAUD = 230400
TIMEOUT_MS = 2000
ANSWER_CAPACITY = 1024
VERSION_CAPACITY = 64
ERRTXT_SIZE = 100
EXIT_LINK_FAILURE = 1
EXIT_NO_TAG = 2

IDENTIFY = b"1001"
INVENTORY = b"4C16n"
# Inventory answer: "A4C160y", the number of tags (2 digits), the UID least significant byte first
# (16 digits), DSFID and AFI (2 digits each).
TAG_OK_POSITION = 6
UID_POSITION = 9
UID_BYTES = 8
DSFID_POSITION = 25
AFI_POSITION = 27
INVENTORY_LENGTH = 29


class LinkError(Exception):
    pass


LOAD_HINT = (
    "install the library (as root: cmake --install build, then ldconfig), or name its file, e.g.\n"
    "DRAVLINK_LIBRARY=build/link/libdravlink.so.3 python3 examples/python/inventory.py COM3"
)


def load_library():
    name = os.environ.get("DRAVLINK_LIBRARY", "libdravlink.so.3")
    try:
        lib = ctypes.CDLL(name)
    except OSError as error:
        raise LinkError(f"cannot load {name}: {error}\n{LOAD_HINT}") from None
    text = ctypes.c_char_p
    lib.openPort.argtypes = [text]
    lib.closePort.argtypes = [text]
    lib.setBaud.argtypes = [text, ctypes.c_ulong]
    lib.setTimeout.argtypes = [text, ctypes.c_uint]
    lib.request.argtypes = [text, text, ctypes.c_int, ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    lib.dravlink_version.argtypes = [ctypes.c_char_p, ctypes.c_uint]
    return lib


class Reader:
    def __init__(self, lib, port):
        self.lib = lib
        self.port = port
        self.errtxt = (ctypes.c_char * ERRTXT_SIZE).in_dll(lib, "errtxt")

    def check(self, what, status):
        if status != 0:
            text = self.errtxt.value.decode(errors="replace")
            raise LinkError(f"{what} {self.port.decode()}: {status} ({text})")

    def open(self):
        self.check("openPort", self.lib.openPort(self.port))

    def configure(self):
        self.check("settings", self.lib.setBaud(self.port, BAUD))
        self.check("settings", self.lib.setTimeout(self.port, TIMEOUT_MS))

    def exchange(self, what, command):
        answer = ctypes.create_string_buffer(ANSWER_CAPACITY)
        length = ctypes.c_int(ANSWER_CAPACITY)
        self.check(what, self.lib.request(self.port, command, len(command), answer, ctypes.byref(length)))
        return answer.raw[: length.value].decode("latin-1")

    def close(self):
        self.lib.closePort(self.port)


def tag_text(answer):
    pairs = [answer[UID_POSITION + 2 * byte : UID_POSITION + 2 * byte + 2] for byte in range(UID_BYTES)]
    uid = "".join(reversed(pairs))
    afi = answer[AFI_POSITION : AFI_POSITION + 2]
    dsfid = answer[DSFID_POSITION : DSFID_POSITION + 2]
    return f"tag: UID {uid} AFI {afi} DSFID {dsfid}"


def identify_and_inventory(reader):
    # The answer starts with A (acknowledged); the rest names the reader.
    print("reader: " + reader.exchange("identify", IDENTIFY)[1:])
    answer = reader.exchange("inventory", INVENTORY)
    if len(answer) < INVENTORY_LENGTH or answer[TAG_OK_POSITION] != "y":
        print("no tag in the field")
        return EXIT_NO_TAG
    print(tag_text(answer))
    return 0


def main():
    try:
        lib = load_library()
    except LinkError as error:
        print(error, file=sys.stderr)
        return EXIT_LINK_FAILURE
    version = ctypes.create_string_buffer(VERSION_CAPACITY)
    if lib.dravlink_version(version, len(version)) == 0:
        print(version.value.decode())
    reader = Reader(lib, (sys.argv[1] if len(sys.argv) > 1 else "COM1").encode())
    try:
        reader.open()
    except LinkError as error:
        print(error, file=sys.stderr)
        return EXIT_LINK_FAILURE
    try:
        reader.configure()
        return identify_and_inventory(reader)
    except LinkError as error:
        print(error, file=sys.stderr)
        return EXIT_LINK_FAILURE
    finally:
        reader.close()


if __name__ == "__main__":
    sys.exit(main())
