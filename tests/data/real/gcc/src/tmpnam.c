/*
 * buf has L_tmpnam bytes, the room that tmpnam needs for a name.
 */
#include <stdio.h>
int main(void) { char buf[L_tmpnam]; return tmpnam(buf) == 0; }
