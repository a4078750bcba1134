/* Defines shared with external linkage; main returns its value, 1. */
int shared = 1;
int main(void) { return shared; }
