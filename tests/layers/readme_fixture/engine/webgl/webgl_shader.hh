// a header of the other ending
