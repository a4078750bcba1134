/*
 * g takes twice from b.h and returns twice(2); spare is never read.
 */
#include "b.h"
int g(void)
{
	int spare;
	return twice(2);
}
