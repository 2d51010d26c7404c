"""
Generated from Plexora node graph
This code can be executed directly in a Python environment
"""

from typing import Any, Optional
import logging

def main():
    """Main execution function"""
    logging.basicConfig(level=logging.INFO)

    # Variable: value 0
    value_0 = None
    # Variable: value 1
    value_1 = True
    # Variable: value 2
    value_2 = 'None'
    # Variable: value 3
    value_3 = 42
    # Variable: value 4
    value_4 = [1, 2]
    # Variable: value 5
    value_5 = 'hello'
    # Variable: value 6
    value_6 = "'hello'"
    # Variable: value 7
    value_7 = '1,2,3'
    # Print: Print 0
    print(value_0)
    # Print: Print 1
    print(value_1)
    # Print: Print 2
    print(value_2)
    # Print: Print 3
    print(value_3)
    # Print: Print 4
    print(value_4)
    # Print: Print 5
    print(value_5)
    # Print: Print 6
    print(value_6)
    # Print: Print 7
    print(value_7)

main()