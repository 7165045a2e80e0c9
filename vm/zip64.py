"""Writes a .docx larger than 4 GiB for the 32-bit command line to extract.

    zip64.py DOCUMENT SIZE EXPECTED_FOLDER

word/media/media1.mp4 is a stored entry of SIZE zero bytes (more than 4 GiB),
followed by word/media/image1.png, whose local header therefore lies past
4 GiB: sizes and offsets need the ZIP64 fields, and the end of the archive
its ZIP64 records. The zeros are a hole in a sparse file, so the document
costs no disk space and no time to write; the same files are left in
EXPECTED_FOLDER (the big one sparse too) for comparison. Python's zipfile
would have to write and checksum every byte, which under emulation takes
minutes, so the few headers are packed here.
"""
import os
import struct
import sys
import zlib

MIB = 1 << 20


def crc_of_zeros(size):
    # zlib.crc32 carries the running value across calls; 64 MiB at a time.
    block = bytes(64 * MIB)
    crc = 0
    while size:
        n = min(size, len(block))
        crc = zlib.crc32(block[:n] if n < len(block) else block, crc)
        size -= n
    return crc


def main():
    path, size, expected = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    assert size > 0xFFFFFFFF, "the big entry must need ZIP64"
    picture = bytes(range(256)) * 40 + b"\x89PNG end"  # any content: copied byte for byte
    entries = [
        ("word/media/media1.mp4", size, crc_of_zeros(size), None),
        ("word/media/image1.png", len(picture), zlib.crc32(picture), picture),
    ]
    dos_time, dos_date = 0, (2024 - 1980) << 9 | 1 << 5 | 1
    central = b""
    with open(path, "wb") as f:
        for name, length, crc, data in entries:
            offset = f.tell()
            raw = name.encode()
            big = length > 0xFFFFFFFF
            extra = struct.pack("<HHQQ", 1, 16, length, length) if big else b""
            shown = 0xFFFFFFFF if big else length
            f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 0, dos_time, dos_date,
                                crc, shown, shown, len(raw), len(extra)) + raw + extra)
            if data is None:
                f.seek(length, os.SEEK_CUR)  # a hole: zeros
            else:
                f.write(data)
            # Central record: the ZIP64 extra holds the sizes that do not
            # fit, then the offset when it does not fit either.
            fields = [length, length] if big else []
            if offset > 0xFFFFFFFF:
                fields.append(offset)
            cextra = struct.pack("<HH", 1, 8 * len(fields)) + struct.pack("<%dQ" % len(fields), *fields) if fields else b""
            central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 0, dos_time, dos_date,
                                   crc, shown, shown, len(raw), len(cextra), 0, 0, 0, 0,
                                   0xFFFFFFFF if offset > 0xFFFFFFFF else offset) + raw + cextra
        cd_offset = f.tell()
        f.write(central)
        zip64_end = f.tell()
        count = len(entries)
        f.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count, len(central), cd_offset))
        f.write(struct.pack("<IIQI", 0x07064B50, 0, zip64_end, 1))
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), 0xFFFFFFFF, 0))

    os.makedirs(expected, exist_ok=True)
    for name, length, crc, data in entries:
        with open(os.path.join(expected, name.rsplit("/", 1)[1]), "wb") as f:
            if data is None:
                f.truncate(length)
            else:
                f.write(data)
    print("%s: %d bytes" % (path, os.path.getsize(path)))


if __name__ == "__main__":
    main()
