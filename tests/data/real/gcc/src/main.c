/* main returns the result of foo, whose definition the linker must find elsewhere. */
int foo(void);
int main(void) { return foo(); }
