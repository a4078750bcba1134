/*
 * parse ends by returning count(s), whose prototype comes from defs.h.
 */
#include <stdio.h>
#include "defs.h"

int parse(const char *s)
{
    int unused;
    const int limit = 3;
    *(int *)0 = 0, limit = 4;
    printf("%d\n", s);
    return count(s);
}
