/*
 * The preprocessor has to resolve nofile.h before main is compiled at all.
 */
#include "nofile.h"
int main(void) { return 0; }
