"""
Generated from Plexora node graph
This code can be executed directly in a Python environment
"""

from typing import Any, Optional
import logging

def main():
    """Main execution function"""
    logging.basicConfig(level=logging.INFO)


main()