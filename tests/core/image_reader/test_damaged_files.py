"""TIFF files whose data cannot hold the image size they declare are refused before any decoder
runs, naming the file; files whose data holds their size still read."""

import os
import re
import struct
import subprocess
import sys
import textwrap
import zlib

import numpy as np
import pytest
import tifffile

from conftest import RecordingReader

HERE = os.path.dirname(os.path.abspath(__file__))

# 294 bytes: 8 x 11,337,737 16-bit CFA pixels in strips of 8 rows, deflate-compressed, whose tables
# list one strip (64 pixels) of the 1,417,218 that size needs. A decoder fills the missing strips
# with zeros: 173 MiB of pixels, about 4 GiB on the way to an 8-bit colour image.
DAMAGED_CFA = os.path.join(HERE, "damaged_cfa.tif")


@pytest.fixture
def decoded(monkeypatch):
    """The paths tifffile was asked to decode."""
    paths = []
    real = tifffile.imread

    def imread(path, *args, **kwargs):
        paths.append(path)
        return real(path, *args, **kwargs)

    monkeypatch.setattr(tifffile, "imread", imread)
    return paths


def test_the_damaged_cfa_file_is_refused_at_once_naming_it(reader, decoded):
    original = RecordingReader()
    expected = ("Damaged TIFF file {!r}: it declares 8 x 11337737 pixels, but lists data for only 1 of the "
                "1417218 strips they need").format(DAMAGED_CFA)
    with pytest.raises(ValueError, match="^" + re.escape(expected) + "$"):
        reader.wrap_cv2_imread(original)(DAMAGED_CFA)
    assert original.calls == [] and decoded == []


def cfa_tiff(width=8, length=8, bits=16, compression=1, rows_per_strip=None, strips=None, tiles=None,
             table_at=None, cut=0, photometric=32803):
    """A little-endian classic TIFF, CFA unless `photometric` says otherwise. `strips`/`tiles`: the segment data, listed in the tables
    (tiles: ((tile width, tile length), [data, ...])). `table_at`: where the offset table claims to
    lie. `cut`: bytes taken off the end of the file."""
    entries = [(256, 4, 1, width), (257, 4, 1, length), (258, 3, 1, bits), (259, 3, 1, compression),
               (262, 3, 1, photometric), (277, 3, 1, 1)]
    if tiles:
        (tile_width, tile_length), segments = tiles
        entries += [(322, 3, 1, tile_width), (323, 3, 1, tile_length)]
        offsets_tag, counts_tag = 324, 325
    else:
        segments = strips
        if rows_per_strip:
            entries.append((278, 4, 1, rows_per_strip))
        offsets_tag, counts_tag = 273, 279
    n = len(segments)
    entries += [(offsets_tag, 4, n, None), (counts_tag, 4, n, None)]
    entries.sort()
    directory_end = 8 + 2 + 12 * len(entries) + 4
    counts_at = directory_end
    offsets_at = counts_at + 4 * n
    data_at = offsets_at + 4 * n
    offsets, position = [], data_at
    for segment in segments:
        offsets.append(position)
        position += len(segment)
    out = b"II" + struct.pack("<HIH", 42, 8, len(entries))
    for tag, kind, count, value in entries:
        if tag in (offsets_tag, counts_tag):
            values = offsets if tag == offsets_tag else [len(s) for s in segments]
            if n == 1:
                field = struct.pack("<I", values[0])
            else:
                field = struct.pack("<I", table_at if table_at is not None and tag == offsets_tag
                                    else offsets_at if tag == offsets_tag else counts_at)
        else:
            field = struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, count) + field
    out += struct.pack("<I", 0)
    out += struct.pack("<{}I".format(n), *[len(s) for s in segments])
    out += struct.pack("<{}I".format(n), *offsets)
    out += b"".join(segments)
    return out[:len(out) - cut]


PIXELS = bytes(range(128))  # 8 x 8 16-bit pixels


@pytest.mark.parametrize("content, reason", [
    (cfa_tiff(length=32, compression=8, rows_per_strip=8, strips=[zlib.compress(PIXELS)]),
     "it declares 8 x 32 pixels, but lists data for only 1 of the 4 strips they need"),
    (cfa_tiff(width=32, length=32, compression=8, tiles=((16, 16), [zlib.compress(bytes(512))] * 3)),
     "it declares 32 x 32 pixels, but lists data for only 3 of the 4 tiles they need"),
    (cfa_tiff(strips=[PIXELS[:100]]),
     "its uncompressed strip 1 of 1 holds 100 bytes where its pixels take 128"),
    (cfa_tiff(length=12, rows_per_strip=8, strips=[PIXELS, PIXELS[:60]]),
     "its uncompressed strip 2 of 2 holds 60 bytes where its pixels take 64"),
    (cfa_tiff(strips=[PIXELS], cut=1), "strip 1 of 1 ends past the end of the file"),
    (cfa_tiff(length=16, rows_per_strip=8, strips=[PIXELS, PIXELS], table_at=10 ** 6),
     "its strip table lies past the end of the file"),
], ids=["strips missing", "tiles missing", "short strip", "short last strip", "cut file", "table outside"])
def test_data_that_cannot_hold_the_declared_size_is_refused(reader, decoded, tmp_path, content, reason):
    path = str(tmp_path / "damaged.tif")
    with open(path, "wb") as file:
        file.write(content)
    with pytest.raises(ValueError, match="^" + re.escape("Damaged TIFF file {!r}: {}".format(path, reason)) + "$"):
        reader._read_tiff_without_opencv(path, None)
    assert decoded == []


@pytest.mark.parametrize("content, rows", [
    (cfa_tiff(strips=[PIXELS]), 8),
    (cfa_tiff(length=12, rows_per_strip=8, strips=[PIXELS, PIXELS[:64]]), 12),
    (cfa_tiff(length=16, compression=8, rows_per_strip=8, strips=[zlib.compress(PIXELS)] * 2), 16),
], ids=["one strip", "short last strip", "compressed strips"])
def test_data_that_holds_the_declared_size_is_read(reader, tmp_path, content, rows):
    path = str(tmp_path / "sound.tif")
    with open(path, "wb") as file:
        file.write(content)
    image = reader._read_tiff_without_opencv(path, -1)
    expected = np.frombuffer(PIXELS, "<u2").reshape(8, 8)
    np.testing.assert_array_equal(image, np.concatenate([expected, expected])[:rows])


def test_files_written_by_tifffile_are_read(reader, tmp_path):
    data = np.arange(64 * 48, dtype=np.uint16).reshape(64, 48)
    for options in ({}, {"compression": "zlib", "rowsperstrip": 5}, {"tile": (16, 16)},
                    {"tile": (16, 16), "compression": "zlib"}):
        path = str(tmp_path / "written.tif")
        tifffile.imwrite(path, data, photometric="cfa", **options)
        np.testing.assert_array_equal(reader._read_tiff_without_opencv(path, -1), data, err_msg=str(options))


# Small CFA files that declare images of hundreds of MiB their data cannot hold: a single strip of
# 64 x 2,555,913 16-bit pixels (312 MiB), and four 4,096 x 4,096 tiles of 16-bit pixels, every
# segment empty. Decoders fill empty segments with zeros: read unguarded, the first took 7 GiB, the
# second 3 GiB.
SMALL_FILES_LARGE_IMAGES = {
    "strip": (
        cfa_tiff(width=64, length=2555913, compression=8, strips=[b""]),
        "it declares 64 x 2555913 pixels (327156864 bytes), but its 1 strip holds only 0 bytes of compressed data"),
    "tiles": (
        cfa_tiff(width=8192, length=8192, compression=8, tiles=((4096, 4096), [b""] * 4)),
        "it declares 8192 x 8192 pixels (134217728 bytes), but its 4 tiles hold only 0 bytes of compressed data"),
    # Not CFA: on the way to OpenCV, which knows a TIFF file by its content.
    "grey tiles": (
        cfa_tiff(width=8192, length=8192, compression=8, tiles=((4096, 4096), [b""] * 4), photometric=1),
        "it declares 8192 x 8192 pixels (134217728 bytes), but its 4 tiles hold only 0 bytes of compressed data"),
    "deflate strip": (
        cfa_tiff(width=64, length=2555913, compression=8, strips=[zlib.compress(bytes(16))]),
        "it declares 64 x 2555913 pixels (327156864 bytes), but its 1 strip holds only"),
}

# Reads the file in a fresh interpreter through the drop-in over OpenCV's reader, then prints the
# error and the process's peak memory in KiB.
READ_IN_CHILD = textwrap.dedent("""
    import resource, sys
    import cv2
    from orvane_ext_plexora.core import image_reader
    try:
        image_reader.wrap_cv2_imread(cv2.imread)(sys.argv[1])
        print("read")
    except Exception as error:
        print(type(error).__name__, error)
    print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)
""")


@pytest.mark.parametrize("case", sorted(SMALL_FILES_LARGE_IMAGES))
def test_small_files_declaring_large_images_are_refused_naming_them_in_little_memory(tmp_path, case):
    content, reason = SMALL_FILES_LARGE_IMAGES[case]
    assert len(content) < 2048
    path = str(tmp_path / "small.tif")
    with open(path, "wb") as file:
        file.write(content)
    result = subprocess.run([sys.executable, "-c", READ_IN_CHILD, path], capture_output=True, text=True,
                            env=dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path)), check=True)
    answer, peak_kib = result.stdout.strip().rsplit("\n", 1)
    assert answer.startswith("ValueError Damaged TIFF file {!r}: {}".format(path, reason)), answer
    assert int(peak_kib) < 600 * 1024


@pytest.mark.parametrize("compression, tiles", [
    (8, [zlib.compress(bytes(2 * 4096 * 4096))] * 4),
    (32773, [b"\x81\x00" * (2 * 4096 * 4096 // 128)] * 4),
    (6, [b""] * 4),
], ids=["deflate", "packbits", "old-style jpeg, whose data may lie outside its table"])
def test_compressed_data_that_can_expand_to_the_declared_size_is_not_refused(reader, tmp_path, compression, tiles):
    path = str(tmp_path / "large.tif")
    with open(path, "wb") as file:
        file.write(cfa_tiff(width=8192, length=8192, compression=compression, tiles=((4096, 4096), tiles)))
    reader._refuse_damaged_tiff(path)


def test_an_allocation_that_fails_names_the_file(reader, fake_tifffile, tmp_path):
    path = str(tmp_path / "sound.tif")
    with open(path, "wb") as file:
        file.write(cfa_tiff(strips=[PIXELS]))
    fake_tifffile.result = MemoryError()
    with pytest.raises(MemoryError, match="^" + re.escape("Not enough memory to read the image {!r}".format(path)) + "$"):
        reader.wrap_cv2_imread(RecordingReader())(path)
