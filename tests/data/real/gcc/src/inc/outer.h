/*
 * depth adds one to inner_depth, so inner.h has to come first.
 */
#include "inner.h"
static int depth(void) { return inner_depth() + 1; }
