"""Plexora: a node-graph editor for Python image processing inside the Orvane workbench.

The modules of this package are C++ extension modules; see the sub-packages ``core``, ``ui``,
``hotkeys``, ``customNodes`` and ``config``.
"""
