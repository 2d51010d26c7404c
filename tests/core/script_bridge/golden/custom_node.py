"""
Generated from Plexora node graph
This code can be executed directly in a Python environment
"""

from orvane_ext_plexora.customNodes.rodMaskTools import generate_multi_rod_mask
from typing import Any, Optional
import logging
import numpy

def main():
    """Main execution function"""
    logging.basicConfig(level=logging.INFO)

    # Function: Rod mask (custom.nodes.rodMaskTools.CustomNode_rodMaskTools_None_generate_multi_rod_mask)
    rod_mask = generate_multi_rod_mask((6, 8), [(2, 2), (2, 6)], 2, fill_value=255)
    # Function: count_nonzero (numpy.functions.count_nonzero.numpy_functions_count_nonzeroNode)
    count_nonzero = numpy.count_nonzero(rod_mask)
    # Print: Print
    print(f'covered: {count_nonzero}')

main()