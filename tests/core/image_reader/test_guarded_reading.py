import logging
import pathlib
import re

import cv2
import numpy as np
import pytest
import tifffile

from conftest import RecordingReader, tiff_header

EMPTY = "filename is empty. Enter a path in the input widget or connect an input port."
WARNING = ("TIFF %s could not be read with a non-OpenCV decoder; skipping cv2.imread to avoid a "
           "possible crash (PhotometricInterpretation=CFA/32803).")


def test_drop_in_carries_the_readers_metadata(reader):
    drop_in = reader.wrap_cv2_imread(cv2.imread)
    assert drop_in.__name__ == "imread"
    assert drop_in.__doc__ == cv2.imread.__doc__
    assert drop_in.__wrapped__ is cv2.imread
    assert drop_in._plx_safe_imread is True
    assert reader.wrap_cv2_imread(drop_in) is drop_in


def test_a_reader_marked_false_is_wrapped(reader):
    original = RecordingReader()
    original._plx_safe_imread = False
    drop_in = reader.wrap_cv2_imread(original)
    assert drop_in is not original and drop_in._plx_safe_imread is True


@pytest.mark.parametrize("name", [None, "", "   ", b"  "])
def test_empty_file_names_are_refused(reader, name):
    drop_in = reader.wrap_cv2_imread(RecordingReader())
    with pytest.raises(ValueError, match=EMPTY.replace(".", r"\.")):
        drop_in(name)


@pytest.mark.parametrize("given, received", [
    ("  /data/a.png  ", "/data/a.png"),
    ("/data/\u00e4.png".encode(), "/data/\u00e4.png"),
    (pathlib.Path("/data/b.png"), "/data/b.png"),
    (42, "42"),
])
def test_the_cleaned_name_reaches_opencv(reader, given, received):
    original = RecordingReader()
    reader.wrap_cv2_imread(original)(given)
    assert original.calls == [(received,)]


def test_flags_are_passed_only_when_given(reader):
    original = RecordingReader()
    drop_in = reader.wrap_cv2_imread(original)
    drop_in("a.png")
    drop_in("a.png", 0)
    drop_in(filename="a.png", flags=-1)
    assert original.calls == [("a.png",), ("a.png", 0), ("a.png", -1)]


def test_an_opencv_array_comes_back_as_a_contiguous_copy(reader):
    decoded = np.arange(24, dtype=np.uint8).reshape(4, 6)[:, ::2]
    result = reader.wrap_cv2_imread(RecordingReader(decoded))("a.png")
    assert result.flags["C_CONTIGUOUS"]
    assert not np.shares_memory(result, decoded)
    np.testing.assert_array_equal(result, decoded)
    result[0, 0] = 99
    assert decoded[0, 0] == 0


@pytest.mark.parametrize("value", ["not an image", 7])
def test_non_array_results_pass_unchanged(reader, value):
    assert reader.wrap_cv2_imread(RecordingReader(value))("a.png") is value


def test_a_read_that_yields_nothing_raises_naming_the_path(reader, tmp_path):
    missing = str(tmp_path / "missing.png")
    with pytest.raises(FileNotFoundError, match="No image file at '.*missing.png'"):
        reader.wrap_cv2_imread(RecordingReader(None))(missing)
    broken = tmp_path / "broken.png"
    broken.write_bytes(b"not a png")
    with pytest.raises(ValueError, match="Could not read an image from '.*broken.png'"):
        reader.wrap_cv2_imread(RecordingReader(None))(str(broken))


@pytest.mark.parametrize("name, is_tiff", [
    ("a.tif", True), ("a.TIF", True), ("b.Tiff", True), ("/x/y.tiff", True),
    ("a.tiff.bak", False), ("a.tifx", False), ("a.png", False), ("tif", False),
])
def test_tiff_names(reader, name, is_tiff):
    assert reader._is_tiff_path(name) is is_tiff


@pytest.mark.parametrize("function", ["_is_tiff_path", "_should_avoid_cv2_tiff", "_tiff_photometric"])
@pytest.mark.parametrize("value", [b"a.tif", pathlib.Path("a.tif"), type("S", (str,), {})("a.tif")])
def test_path_helpers_take_exactly_text(reader, function, value):
    with pytest.raises(TypeError, match="path"):
        getattr(reader, function)(value)


@pytest.mark.parametrize("order", [b"II", b"MM"])
@pytest.mark.parametrize("big", [False, True])
@pytest.mark.parametrize("tag_type", [3, 4])
def test_probe_finds_cfa_in_every_variant(reader, tmp_path, order, big, tag_type):
    path = tmp_path / "cfa.tif"
    path.write_bytes(tiff_header(order, big, 32803, tag_type))
    assert reader._tiff_photometric(str(path)) == reader._PHOTOMETRIC_CFA == 32803


@pytest.mark.parametrize("content", [
    tiff_header(b"II", False, 32803, position=256),  # tag 262 is entry 257
    b"II*\0\x08",  # fewer than 8 bytes
    b"\x89PNG\r\n\x1a\n" + b"\0" * 32,
    b"II*\0\xff\xff\0\0",  # directory beyond the end
    b"II+\0\x08\0\0\0",  # BigTIFF without its offset
])
def test_probe_gives_none_when_undetermined(reader, tmp_path, content):
    path = tmp_path / "x.tif"
    path.write_bytes(content)
    assert reader._tiff_photometric(str(path)) is None


def test_probe_of_a_missing_file_or_a_folder_is_none(reader, tmp_path):
    assert reader._tiff_photometric(str(tmp_path / "missing.tif")) is None
    assert reader._tiff_photometric(str(tmp_path)) is None
    assert reader._tiff_photometric(str(tmp_path / "a.tif") + "\0b") is None


def write_tiff(path, photometric, big=False):
    data = np.arange(48, dtype=np.uint8).reshape(4, 4, 3)
    if photometric == "cfa":
        data = data[..., 0]
    tifffile.imwrite(path, data, photometric=photometric, bigtiff=big)
    return data


@pytest.mark.parametrize("big", [False, True])
def test_cfa_file_is_read_by_tifffile_and_never_reaches_opencv(reader, tmp_path, big):
    path = str(tmp_path / "cfa.tif")
    data = write_tiff(path, "cfa", big)
    original = RecordingReader()
    result = reader.wrap_cv2_imread(original)(path, 0)
    assert original.calls == []
    np.testing.assert_array_equal(result, reader._scale_to_uint8(data))


def test_cfa_file_with_two_samples_per_pixel_reads_its_grey_samples(reader, tmp_path):
    # Grey and alpha, marked CFA afterwards (the writer makes no such file itself).
    data = np.arange(60, dtype=np.uint8).reshape(5, 6, 2)
    path = tmp_path / "cfa2.tif"
    tifffile.imwrite(path, data, photometric="minisblack", planarconfig="contig", extrasamples=["unassalpha"])
    with tifffile.TiffFile(path) as tif:
        offset = tif.pages[0].tags["PhotometricInterpretation"].valueoffset
    content = bytearray(path.read_bytes())
    content[offset:offset + 2] = (32803).to_bytes(2, "little")
    path.write_bytes(content)
    assert reader._tiff_photometric(str(path)) == 32803
    original = RecordingReader()
    safe = reader.wrap_cv2_imread(original)
    grey = safe(str(path), 0)
    np.testing.assert_array_equal(grey, data[..., 0])
    np.testing.assert_array_equal(safe(str(path)), np.stack([data[..., 0]] * 3, axis=-1))
    assert original.calls == []
    # The image is one OpenCV can draw into, as it can into any image it reads itself.
    drawn = cv2.rectangle(grey, (1, 1), (3, 3), 255)
    assert drawn is grey and grey[1, 1] == 255 and grey[0, 0] == data[0, 0, 0]


def test_cfa_file_without_fallback_libraries_fails_naming_the_file(reader, tmp_path, caplog_root,
                                                                  no_fallback_libraries):
    path = str(tmp_path / "cfa.tif")
    (tmp_path / "cfa.tif").write_bytes(tiff_header(b"MM", True, 32803))
    original = RecordingReader()
    with pytest.raises(ValueError, match="Could not read the TIFF image " + re.escape(repr(path))):
        reader.wrap_cv2_imread(original)(path)
    assert original.calls == []
    warnings = [r for r in caplog_root.records if r.levelno == logging.WARNING]
    assert [r.getMessage() for r in warnings] == [WARNING % path]
    assert [r.getMessage().split(" failed")[0] for r in caplog_root.records if r.levelno == logging.DEBUG] \
        == ["_imread_tifffile", "_imread_pillow", "_imread_simpleitk"]


def test_rgb_tiff_goes_to_opencv(reader, tmp_path):
    path = str(tmp_path / "rgb.tif")
    write_tiff(path, "rgb")
    assert reader._tiff_photometric(path) == 2
    original = RecordingReader("from opencv")
    assert reader.wrap_cv2_imread(original)(path) == "from opencv"


def test_png_named_tif_is_kept_from_opencv_when_a_fallback_exists(reader, tmp_path, caplog_root):
    path = str(tmp_path / "image.tif")
    cv2.imwrite(str(tmp_path / "image.png"), np.zeros((4, 4), np.uint8))
    (tmp_path / "image.png").rename(path)
    original = RecordingReader("from opencv")
    result = reader.wrap_cv2_imread(original)(path)
    assert original.calls == []
    # Pillow reads PNG data whatever the name says.
    assert result.shape == (4, 4, 3) and result.dtype == np.uint8


def test_undetermined_tiff_goes_to_opencv_without_fallback(reader, tmp_path, no_fallback_libraries):
    path = str(tmp_path / "missing.tif")
    original = RecordingReader("from opencv")
    assert reader.wrap_cv2_imread(original)(path) == "from opencv"
    assert reader._has_non_cv2_tiff_reader() is False


def test_opencv_errors_reach_the_caller(reader):
    def failing(*args):
        raise RuntimeError("decoder broke")

    with pytest.raises(RuntimeError, match="decoder broke"):
        reader.wrap_cv2_imread(failing)("a.png")
