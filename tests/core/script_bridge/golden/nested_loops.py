"""
Generated from Plexora node graph
This code can be executed directly in a Python environment
"""

from typing import Any, Optional
import logging

def main():
    """Main execution function"""
    logging.basicConfig(level=logging.INFO)

    # Variable: rows
    rows = [[1, 2], [3]]
    # ForLoop: Rows
    for iterate_item in rows:
        # ForLoop: Cells
        for iterate_item_2 in iterate_item:
            # Print: Cell
            print(iterate_item_2)


main()