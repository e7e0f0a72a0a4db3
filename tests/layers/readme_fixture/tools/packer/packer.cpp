// A source in a folder with no README.
