"""Package wrapper settings."""
