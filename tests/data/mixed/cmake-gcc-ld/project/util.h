/* Declares the functions that main.c and check.c call. */
int scale(int value);
int is_small(unsigned value);
int missing_helper(int value);
