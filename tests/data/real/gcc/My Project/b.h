/* Being static, twice is private to each source that includes this header. */
static int twice(int v) { return v * 2 }
