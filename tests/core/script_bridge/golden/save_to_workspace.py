"""
Generated from Plexora node graph
This code can be executed directly in a Python environment
"""

from typing import Any, Optional
import logging

def main():
    """Main execution function"""
    logging.basicConfig(level=logging.INFO)

    # Variable: answer
    answer = 42
    # Save to workspace: Save to ws
    save_to_ws_value = answer
    save_to_ws_name = 'result'
    if save_to_ws_name is None or not str(save_to_ws_name).isidentifier() or str(save_to_ws_name).startswith('_') or str(save_to_ws_name) in ('workspace', 'main', 'In', 'Out', 'get_ipython', 'exit', 'quit'):
        save_to_ws_name = 'data'
    else:
        save_to_ws_name = str(save_to_ws_name)
    globals()[save_to_ws_name] = save_to_ws_value
    try:
        workspace[save_to_ws_name] = save_to_ws_value  # Orvane workspace mapping
    except NameError:
        pass

main()