/*
 * With util.c's scale(3) giving 6, the exit status is 1.
 */
#include "util.h"

int main(void) { return scale(3) == 7 ? 0 : 1; }
