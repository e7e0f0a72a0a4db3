// Prints what the two other sources give.
#include <cstdio>

#include "steps.h"

int main() { std::printf("%d\n", uses_step(step())); }
