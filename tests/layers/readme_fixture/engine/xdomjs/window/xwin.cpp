// A file of the folder-README check's fixture.
