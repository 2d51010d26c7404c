"""
Generated from Plexora node graph
This code can be executed directly in a Python environment
"""

from typing import Any, Optional
import cv2
import logging
import numpy
import numpy as np

def _plx_coerce_image(data):
    """Normalize ImageDisplay inputs (ndarray, stack, or multi-return tuple)."""
    if data is None:
        return None
    if isinstance(data, (list, tuple)):
        arrays = []
        for item in data:
            if item is None:
                continue
            arr = np.asarray(item)
            if arr.ndim >= 2 and arr.dtype != object:
                arrays.append(arr)
        if not arrays:
            return None
        if len(arrays) == 1:
            return arrays[0]
        try:
            return np.stack(arrays, axis=0)
        except ValueError:
            return arrays[0]
    arr = np.asarray(data)
    if arr.dtype == object:
        return _plx_coerce_image(list(arr.flat))
    return arr

def _plx_show_image(data, title="Image"):
    """Show an image and wait for a key (one frame at a time in loops)."""
    img = _plx_coerce_image(data)
    if img is None:
        print("Warning: No image data to display in " + str(title))
        return
    if img.ndim == 4:
        img = img[0]
    if img.ndim == 3 and img.shape[-1] not in (1, 3, 4):
        img = img[0]
    if img.ndim == 3 and img.shape[-1] == 1:
        img = img[..., 0]
    if img.dtype != np.uint8:
        vmax = float(np.nanmax(img)) if img.size else 1.0
        if np.issubdtype(img.dtype, np.floating) and vmax <= 1.5:
            img = np.clip(img, 0.0, 1.0) * 255.0
        else:
            img = np.clip(np.asarray(img, dtype=np.float64), 0, 255)
        img = img.astype(np.uint8)
    cv2.imshow(str(title), img)
    while True:
        if globals().get("_plx_stop_requested"):
            try:
                cv2.destroyAllWindows()
            except Exception:
                pass
            raise KeyboardInterrupt("Stopped from Plexora")
        key = cv2.waitKey(40)
        try:
            from PySide6.QtWidgets import QApplication
            QApplication.processEvents()
        except Exception:
            pass
        if key != -1:
            break

def main():
    """Main execution function"""
    logging.basicConfig(level=logging.INFO)

    # Function: ones (numpy.functions.ones.numpy_functions_onesNode)
    ones = numpy.ones((4, 4))
    # ImageDisplay: Preview
    _plx_show_image(ones, 'Preview')

main()