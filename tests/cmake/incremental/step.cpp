// The step, plainly: nothing here reaches the next source.
#include "steps.h"

int step() { return 1; }
