"""
Generated from Plexora node graph
This code can be executed directly in a Python environment
"""

from typing import Any, Optional
import logging

def main():
    """Main execution function"""
    logging.basicConfig(level=logging.INFO)

    # Variable: area
    area = 42
    # If-Else: If-Else
    if_else_branch_0 = False
    if_else_branch_1 = False
    if_else_branch_2 = False
    if area > 100:
        if_else_branch_0 = True
    elif area < -5:
        if_else_branch_1 = True
    else:
        if_else_branch_2 = True
    # Print: Big
    print(f'big: {if_else_branch_0}')
    # Print: Other
    print(f'other: {if_else_branch_2}')

main()