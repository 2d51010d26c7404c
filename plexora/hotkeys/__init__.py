"""Editor commands and the menu definition file."""
