/* total passes 1 as the second argument of add: total(4) gives 5. */
static int add(int a, int b) { return a + b; }
int total(int x) { return add(x, 1); }
