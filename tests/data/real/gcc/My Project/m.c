/* bar is only declared here, so linking needs its definition from elsewhere. */
int bar(void);
int main(void) { return bar(); }
