"""
Generated from Plexora node graph
This code can be executed directly in a Python environment
"""

from typing import Any, Optional
import logging

def main():
    """Main execution function"""
    logging.basicConfig(level=logging.INFO)

    # Variable: threshold
    threshold = 0.5
    # Print: Print
    print(threshold)

main()