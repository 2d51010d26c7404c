import enum
import logging

import numpy as np
import pytest
import tifffile
from PIL import Image


class Mode(enum.IntEnum):
    GRAY = 0


@pytest.mark.parametrize("arr, expected", [
    (np.array([[0, 1000, 65535]], np.uint16), np.array([[0, 3, 255]], np.uint8)),
    (np.array([[0.0, 0.2, 0.6, 1.0]], np.float64), (np.array([[0.0, 0.2, 0.6, 1.0]], np.float32) * 255.0).astype(np.uint8)),
    (np.full((2, 2), 5.0), np.full((2, 2), 128, np.uint8)),
    (np.full((2, 2), 0.0), np.zeros((2, 2), np.uint8)),
    (np.full((2, 2), 1.0), np.full((2, 2), 255, np.uint8)),
    (np.array([[0.5, np.nan]]), np.full((1, 2), 128, np.uint8)),
    (np.array([[-100, 0, 1000]], np.int16), np.array([[0, 0, 7]], np.uint8)),
    (np.array([[0, 1]], bool), np.array([[0, 255]], np.uint8)),
    (np.array([[2.0, 4.0, 6.0]]), np.array([[0, 127, 255]], np.uint8)),
])
def test_scale_to_uint8(reader, arr, expected):
    result = reader._scale_to_uint8(arr)
    assert result.dtype == np.uint8
    np.testing.assert_array_equal(result, expected)


def test_scale_keeps_uint8_input_itself(reader):
    arr = np.zeros((2, 2), np.uint8)
    assert reader._scale_to_uint8(arr) is arr


RGB = np.array([[[10, 20, 30], [40, 50, 60]]], np.uint8)
RGBA = np.array([[[10, 20, 30, 99], [40, 50, 60, 98]]], np.uint8)


def test_colour_reorders_channels_and_drops_alpha(reader):
    np.testing.assert_array_equal(reader._to_cv2_layout(RGB, None), RGB[..., ::-1])
    np.testing.assert_array_equal(reader._to_cv2_layout(RGBA, None), RGBA[..., [2, 1, 0]])
    np.testing.assert_array_equal(reader._to_cv2_layout(RGBA, -1), RGBA[..., [2, 1, 0, 3]])
    np.testing.assert_array_equal(reader._to_cv2_layout(RGB, "-1"), RGB[..., ::-1])


@pytest.mark.parametrize("flags", [0, "0", False, 0.5, Mode.GRAY])
def test_grey_flags(reader, flags):
    grey = np.array([[[10, 10, 10], [110, 110, 110]]], np.uint8)
    result = reader._to_cv2_layout(grey, flags)
    assert result.shape == (1, 2) and result.dtype == np.uint8
    np.testing.assert_array_equal(result, [[0, 255]])


@pytest.mark.parametrize("flags", [None, 1, 2, "no number", object()])
def test_other_flags_read_colour(reader, flags):
    assert reader._to_cv2_layout(np.zeros((3, 4), np.uint8), flags).shape == (3, 4, 3)


def test_uniform_rgb_grey_is_128(reader):
    result = reader._to_cv2_layout(np.full((2, 2, 3), 100, np.uint8), 0)
    np.testing.assert_array_equal(result, np.full((2, 2), 128, np.uint8))


def test_grey_uses_bt601_weights_in_float32(reader):
    rgb = np.array([[[255, 0, 0], [0, 255, 0], [0, 0, 255], [0, 0, 0]]], np.uint8)
    result = reader._to_cv2_layout(rgb, 0)
    weights = np.array([0.299, 0.587, 0.114], np.float32) * np.float32(255)
    stretched = (weights - 0) / weights.max() * 255.0
    np.testing.assert_array_equal(result[0, :3], stretched.astype(np.uint8))


def test_uint16_grey_colour_and_unchanged(reader):
    arr = np.array([[0, 300, 65535]], np.uint16)
    colour = reader._to_cv2_layout(arr, None)
    assert colour.shape == (1, 3, 3)
    np.testing.assert_array_equal(colour[..., 1], (arr / 65535.0 * 255).astype(np.uint8))
    unchanged = reader._to_cv2_layout(arr, -1)
    assert unchanged.dtype == np.uint16 and unchanged.shape == (1, 3)


def test_uint8_grey_stays_exact(reader):
    arr = np.array([[3, 7, 200]], np.uint8)
    np.testing.assert_array_equal(reader._to_cv2_layout(arr, 0), arr)


GREY_ALPHA = np.array([[[10, 200], [40, 201]], [[70, 202], [90, 203]]], np.uint8)


@pytest.mark.parametrize("arr, flags, expected", [
    (GREY_ALPHA, 0, GREY_ALPHA[..., 0]),
    (GREY_ALPHA, None, np.stack([GREY_ALPHA[..., 0]] * 3, axis=-1)),
    (GREY_ALPHA, -1, GREY_ALPHA),
    (GREY_ALPHA[..., :1], 0, GREY_ALPHA[..., 0]),
    (GREY_ALPHA[..., :1], 1, np.stack([GREY_ALPHA[..., 0]] * 3, axis=-1)),
])
def test_one_or_two_samples_per_pixel_read_as_grey(reader, arr, flags, expected):
    result = reader._to_cv2_layout(arr, flags)
    assert result.dtype == np.uint8
    np.testing.assert_array_equal(result, expected)


@pytest.mark.parametrize("arr", [np.zeros((6, 8, 3), np.uint16)[::2, ::2], GREY_ALPHA, GREY_ALPHA.astype(np.uint16)])
def test_results_are_contiguous(reader, arr):
    for flags in (None, 0, 1, -1):
        assert reader._to_cv2_layout(arr, flags).flags["C_CONTIGUOUS"], flags


@pytest.mark.parametrize("decoded, colour_shape", [
    (np.zeros((3, 16, 20), np.uint8), (16, 20, 3)),
    (np.zeros((4, 100, 4), np.uint8), (4, 100, 3)),
    (np.zeros((5, 16, 20), np.uint8), (5, 16, 20)),
    (np.zeros((2, 7, 3, 8, 9), np.uint8), (8, 9, 3)),
])
def test_tifffile_shapes(reader, fake_tifffile, decoded, colour_shape):
    fake_tifffile.result = decoded
    assert reader._read_tiff_without_opencv("x.tif", None).shape == colour_shape


def test_empty_or_non_array_reader_results_fall_through(reader, fake_tifffile, fake_simpleitk, caplog_root):
    fake_tifffile.result = np.zeros((0, 3), np.uint8)
    fake_simpleitk.result = np.arange(6, dtype=np.uint8).reshape(1, 2, 3)
    result = reader._read_tiff_without_opencv("missing.tif", None)
    # tifffile gave nothing, Pillow failed on the missing file, SimpleITK's single slice is used.
    assert result.shape == (2, 3, 3)
    messages = [r.getMessage() for r in caplog_root.records]
    assert len(messages) == 1 and messages[0].startswith("_imread_pillow failed for missing.tif: ")


def test_first_successful_reader_wins(reader, fake_tifffile, fake_simpleitk):
    fake_tifffile.result = np.ones((2, 2), np.uint8)
    fake_simpleitk.result = "never asked"
    np.testing.assert_array_equal(reader._read_tiff_without_opencv("x.tif", 0), np.ones((2, 2)))


def test_reader_errors_are_logged_and_skipped(reader, fake_tifffile, caplog_root, tmp_path):
    fake_tifffile.result = ValueError("bad strip")
    path = str(tmp_path / "image.tif")
    Image.fromarray(np.full((3, 4), 7, np.uint8)).save(path)
    result = reader._read_tiff_without_opencv(path, -1)
    np.testing.assert_array_equal(result, np.full((3, 4), 7, np.uint8))
    record = caplog_root.records[0]
    assert record.levelno == logging.DEBUG and record.msg == "%s failed for %s: %s"
    assert record.getMessage() == f"_imread_tifffile failed for {path}: bad strip"


def test_all_readers_missing_gives_none(reader, no_fallback_libraries, caplog_root):
    assert reader._read_tiff_without_opencv("x.tif", None) is None
    assert len(caplog_root.records) == 3


def test_real_tiff_variants(reader, tmp_path):
    rgb = np.random.default_rng(1).integers(0, 255, (5, 6, 3), dtype=np.uint8)
    for name, big in (("classic.tif", False), ("big.tif", True)):
        path = str(tmp_path / name)
        tifffile.imwrite(path, rgb, bigtiff=big, photometric="rgb")
        np.testing.assert_array_equal(reader._read_tiff_without_opencv(path, None), rgb[..., ::-1])
    planar = str(tmp_path / "planar.tif")
    tifffile.imwrite(planar, np.moveaxis(rgb, -1, 0), photometric="rgb", planarconfig="separate")
    np.testing.assert_array_equal(reader._read_tiff_without_opencv(planar, 1), rgb[..., ::-1])


@pytest.mark.parametrize("function", ["_read_tiff_without_opencv", "_imread_tifffile", "_imread_pillow",
                                      "_imread_simpleitk"])
def test_readers_take_exactly_text(reader, function):
    args = (b"x.tif", None) if function == "_read_tiff_without_opencv" else (b"x.tif",)
    with pytest.raises(TypeError, match="path"):
        getattr(reader, function)(*args)
