/*
 * keep allocates n bytes and writes a zero to the first one.
 */
#include <stdlib.h>
void keep(int n)
{
    char *p = malloc(n);
    p[0] = 0;
}
