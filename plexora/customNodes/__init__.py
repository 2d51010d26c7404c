"""Custom node sources: shipped processors and the user's own node files."""
