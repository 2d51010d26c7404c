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

    # Variable: items
    items = [1, 4, 9]
    # ForLoop: Counter
    for iterate_item in range(2, 8, 3):
        # Print: Step
        print(iterate_item)

    # ForLoop: ForLoop
    iterate_item_2_collector = []
    for iterate_item_2 in items:
        # Function: sqrt (numpy.functions.sqrt.numpy_functions_sqrtNode)
        sqrt = numpy.sqrt(iterate_item_2)
        # Collect item in loop
        iterate_item_2_collector.append(sqrt)

    # Print: Print
    print(iterate_item_2_collector)

main()