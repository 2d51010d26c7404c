"""
Generated from Plexora node graph
This code can be executed directly in a Python environment
"""

from typing import Any, Optional
import logging

def main(
    count: int = 7,
    threshold: float = 0.25,
    open_file_dialog: str = 'C:\\data\\a.png',
):
    """
    Main execution function.

    Parameters come from UI nodes in the graph
    (sliders, file/folder dialogs, etc.). Defaults
    match the values set in the graph editor.
    """
    logging.basicConfig(level=logging.INFO)

    # Print: Count
    print(count)
    # Print: Threshold
    print(threshold)
    # Print: Path
    print(open_file_dialog)

main()