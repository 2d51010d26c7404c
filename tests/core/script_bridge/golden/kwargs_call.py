"""
Generated from Plexora node graph
This code can be executed directly in a Python environment
"""

from typing import Any, Optional
import cv2
import logging
import numpy

def main():
    """Main execution function"""
    logging.basicConfig(level=logging.INFO)

    # Function: ones (numpy.functions.ones.numpy_functions_onesNode)
    ones = numpy.ones((6, 6))
    # Variable: sigma
    sigma = 1.0
    # Kwargs: Kwargs
    kwargs = {'ksize': (5, 5), 'sigmaX': sigma}
    # Function: Blur (cv2.functions.GaussianBlur.cv2_functions_GaussianBlurNode)
    blur = cv2.GaussianBlur(ones, **kwargs)
    # Function: mean (numpy.functions.mean.numpy_functions_meanNode)
    mean = numpy.mean(blur)
    # Print: Mean
    print(f'mean: {mean}')

main()