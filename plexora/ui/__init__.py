"""The Plexora editor window."""
