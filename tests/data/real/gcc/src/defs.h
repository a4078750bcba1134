/* Gives including sources their own static helper and the prototype of count. */
static int helper(void) { return 1 }
int count(const char *s);
