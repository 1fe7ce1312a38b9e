// Placeholder translation unit for a platform folder without sources yet.
