"""Drop files of the five kinds as boards write them, for the end-to-end tests: each caller
on port COM1 with 60 minutes, the text formats as lists of lines, PCBOARD.SYS as bytes.
"""

import struct


def door_sys(name="JOHN SMITH", graphics="GR"):
    return ["COM1:", "2400", "8", "1", "N", "Y", "N", "Y", "N", name, "SPRINGFIELD, IL",
            "217-555-0101", "217-555-0102", "SECRET", "110", "42", "12-01-26", "3600", "60",
            graphics, "24", "N", "1,2,3", "2", "12-31-27", "17", "Z", "5", "12", "123456", "2048"]


def callinfo(name="MARY JONES"):
    return [name, "0", "PORTLAND, OR", "50", "60", "COLOR", "PASSWORD", "321", "4", "14:05",
            "LINE ELEVEN", "A,B", "7", "1.5", "4096", "65536", "503-555-0199", "11-30-26",
            "EXPERT", "Z", "CALLINFO21", "99", "23", "2", "3", "4", "8", "REMOTE", "COM1",
            "LINE THIRTY", "LINE THIRTY-ONE"]


def dorinfo():
    return ["TEST BBS", "SAM", "SYSOP", "COM1", "2400 BAUD,N,8,1", "0", "JANE", "DOE",
            "AUSTIN, TX", "1", "30", "60"]


def pcboard14(name="JOHN SMITH"):
    r = bytearray(b" " * 128)
    r[0:8] = b" 0-1 0-1"
    r[11:12] = b"Y"
    r[13:18] = b"2400 "
    r[18:23] = b"2400 "
    r[40:52] = b"SECRET      "
    r[78:80] = struct.pack("<h", 10)
    r[84:109] = name.ljust(25).encode()
    r[109:111] = struct.pack("<h", 60)
    r[111] = 1
    r[121:125] = struct.pack("<i", 4711)
    r[125:126] = b"1"
    return bytes(r) + b"BYTES AFTER THE RECORD\r\n"


def pcboard12(name="MARY JONES"):
    r = bytearray(b" " * 128)
    r[0:8] = b" 0-1 0-1"
    r[10:14] = b"2400"
    r[14:41] = name.ljust(27).encode()
    r[56:58] = b"Y "
    r[76:80] = struct.pack("<f", 3630.0)
    return bytes(r)
