/*
 * Doubles a value; is_small comes down to value < 10.
 */
#include "util.h"

int scale(int value) {
  int unused;
  return value * 2;
}

int is_small(unsigned value) { return value >= 0 && value < 10; }
