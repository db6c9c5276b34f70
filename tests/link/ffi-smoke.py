#!/usr/bin/env python3
"""The plain functions and buffers of the library through Python ctypes, as a foreign host uses them."""
import ctypes
import sys

lib = ctypes.CDLL(sys.argv[1])
errtxt = (ctypes.c_char * 100).in_dll(lib, "errtxt")

version = ctypes.create_string_buffer(32)
assert lib.dravlink_version(version, 32) == 0, "version"
expected = ("Dravlink Version " + sys.argv[2]).encode()
assert version.value == expected, version.value

assert lib.openPort(b"XYZ") == 100
assert errtxt.value == b"invalid port name", errtxt.value

assert lib.openPort(b"USB") == 0
answer = ctypes.create_string_buffer(16)
length = ctypes.c_int(16)
assert lib.setTimeout(b"USB", 10) == 0
assert lib.request(b"USB", b"1001", 4, answer, ctypes.byref(length)) == 104
assert errtxt.value == b"timeout", errtxt.value
assert lib.closePort(b"ALL") == 0
assert lib.closePort(b"ALL") == 101
print("ctypes host: ok")
