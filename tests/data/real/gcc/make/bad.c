/* main adds the result of helper to a name, neither declared here. */
int main(void) { return helper(1) + undefined_name; }
