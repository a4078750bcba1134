/* inner_depth returns a name not declared here; nest.c reaches it through outer.h. */
static int inner_depth(void) { return missing_value; }
