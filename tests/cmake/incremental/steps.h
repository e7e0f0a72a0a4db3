// The functions of the two step sources.
#pragma once

int step();
int uses_step(int);
