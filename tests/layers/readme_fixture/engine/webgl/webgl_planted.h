// A source the folder README does not name.
