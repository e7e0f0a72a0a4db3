// The step through a macro that the next source uses as a word: the two
// cannot share a batch (this text replaces step.cpp in the second build).
#include "steps.h"

#define STEP 2
int step() { return STEP; }
