"""Canvas, node, conversion, theme and layout modules of Plexora."""
