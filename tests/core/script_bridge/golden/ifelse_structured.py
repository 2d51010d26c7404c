"""
Generated from Plexora node graph
This code can be executed directly in a Python environment
"""

from typing import Any, Optional
import logging
import numpy

def main():
    """Main execution function"""
    logging.basicConfig(level=logging.INFO)

    # Variable: area
    area = 42
    # If-Else: If-Else
    if area > 100:
        end = numpy.sqrt(area)
    else:
        end = numpy.negative(area)
    # Print: Print
    print(end)

main()