// Declares one function and defines nothing, so nothing here runs.
int planted();
