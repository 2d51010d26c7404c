"""Exact comparison of wrapped-call results, shared by the window test, the script it runs in the
host and the runner of the generated script (each imports it from this folder)."""

import numpy as np
from PIL import Image


def same(a, b):
    """Exact equality: arrays by dtype, shape and elements (NaN equal to NaN in float and complex
    arrays); images by mode, size and pixels; tuples element by element."""
    if isinstance(a, Image.Image) or isinstance(b, Image.Image):
        return (isinstance(a, Image.Image) and isinstance(b, Image.Image) and a.mode == b.mode
                and a.size == b.size and same(np.asarray(a), np.asarray(b)))
    if isinstance(a, tuple) or isinstance(b, tuple):
        return type(a) is type(b) and len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, (np.ndarray, np.generic)) or isinstance(b, (np.ndarray, np.generic)):
        return (type(a) is type(b) and a.dtype == b.dtype and np.shape(a) == np.shape(b)
                and np.array_equal(a, b, equal_nan=a.dtype.kind in "fc"))
    return type(a) is type(b) and a == b


def portable(value):
    """A pickled form that a plain interpreter reads back: images as (mode, size, pixels)."""
    if isinstance(value, Image.Image):
        return ("PIL.Image", value.mode, value.size, np.asarray(value))
    if isinstance(value, tuple):
        return tuple(portable(v) for v in value)
    return value
