"""
Generated from Plexora node graph
This code can be executed directly in a Python environment
"""

from typing import Any, Optional
import cv2
import logging
import numpy

def main(sigma: float = 1.5):
    """
    Main execution function.

    Parameters come from UI nodes in the graph
    (sliders, file/folder dialogs, etc.). Defaults
    match the values set in the graph editor.
    """
    logging.basicConfig(level=logging.INFO)

    # Function: ones (numpy.functions.ones.numpy_functions_onesNode)
    ones = numpy.ones((8, 8))
    # Function: GaussianBlur (cv2.functions.GaussianBlur.cv2_functions_GaussianBlurNode)
    gaussianblur = cv2.GaussianBlur(ones, (5, 5), sigma, borderType=cv2.BORDER_DEFAULT)
    # Function: shape (numpy.functions.shape.numpy_functions_shapeNode)
    shape = numpy.shape(gaussianblur)
    # Print: Shape
    print(f'shape: {shape}')

main()