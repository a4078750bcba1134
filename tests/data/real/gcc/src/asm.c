/* main passes two strings straight to the assembler, a warning directive first. */
int main(void) { __asm__(".warning \"odd\""); __asm__("bogus_op %eax"); return 0; }
