// Names its parameter with the word that step_macro.cpp makes a macro.
#include "steps.h"

int uses_step(int STEP) { return STEP * 10; }
