/*
 * Prints what missing_helper returns for scale(2), then returns 0.
 */
#include <stdio.h>
#include "util.h"

int main(void) {
  printf("%d\n", missing_helper(scale(2)));
  return 0;
}
