/*
 * Starts a chain of includes: outer.h brings in inner.h, and main returns depth().
 */
#include "inc/outer.h"
int main(void) { return depth(); }
