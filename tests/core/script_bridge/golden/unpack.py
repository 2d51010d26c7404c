"""
Generated from Plexora node graph
This code can be executed directly in a Python environment
"""

from typing import Any, Optional
import logging

def main():
    """Main execution function"""
    logging.basicConfig(level=logging.INFO)

    # Variable: values
    values = [10, 20, 30]
    # Unpack: Unpack
    unpack_out_0 = values[0]
    unpack_out__1 = values[-1]
    # Print: First
    print(unpack_out_0)
    # Print: Last
    print(unpack_out__1)

main()