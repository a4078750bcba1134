/* helper hands its argument straight back; the local plays no part. */
int helper(int x) { int unused; return x; }
