/* Defines shared with external linkage, as dup1.c does with another value. */
int shared = 2;
