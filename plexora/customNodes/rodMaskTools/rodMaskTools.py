import numpy as np
import cv2

from orvane_ext_plexora.customNodes._rodMaskTools import generate_multi_rod_mask as _rasterise


def generate_multi_rod_mask(image_size, centers, tool_size, tool_angle=0, fill_value=1, **kwargs):
    return _rasterise(image_size, centers, tool_size, tool_angle, fill_value)
