#!/usr/bin/env python3
"""Seeds of root_record_fuzz: every record of the given ROOT files, decompressed (key header,
then the object's bytes). Walks the records from the file's first one; zlib blocks are
inflated, records of other algorithms skipped.
Usage: make-record-seeds.py OUTDIR FILE.root..."""
import os
import struct
import sys
import zlib


def inflate(blob, objlen):
    out, pos = b"", 0
    while len(out) < objlen and pos + 9 <= len(blob):
        if blob[pos:pos + 2] != b"ZL":
            return None
        clen = int.from_bytes(blob[pos + 3:pos + 6], "little")
        out += zlib.decompress(blob[pos + 9:pos + 9 + clen])
        pos += 9 + clen
    return out if len(out) == objlen else None


def records(path):
    data = open(path, "rb").read()
    if data[:4] != b"root":
        return
    version = struct.unpack(">i", data[4:8])[0]
    pos = struct.unpack(">i", data[8:12])[0]
    end = struct.unpack(">q", data[12:20])[0] if version >= 1000000 else struct.unpack(">i", data[12:16])[0]
    while 0 < pos < min(end, len(data)) - 18:
        nbytes = struct.unpack(">i", data[pos:pos + 4])[0]
        if nbytes < 0:  # a gap left by a deleted record
            pos -= nbytes
            continue
        if nbytes == 0:
            break
        objlen = struct.unpack(">i", data[pos + 6:pos + 10])[0]
        keylen = struct.unpack(">h", data[pos + 14:pos + 16])[0]
        body = data[pos + keylen:pos + nbytes]
        if objlen > len(body):
            body = inflate(body, objlen)
        if body is not None and keylen > 0:
            yield data[pos:pos + keylen] + body
        pos += nbytes


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    for path in sys.argv[2:]:
        stem = os.path.basename(path).replace(".root", "")
        for i, rec in enumerate(records(path)):
            with open(os.path.join(outdir, f"{stem}-{i:03d}"), "wb") as f:
                f.write(rec)


if __name__ == "__main__":
    main()
