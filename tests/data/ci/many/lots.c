/* Fifty-five unused variables and five undeclared names: gcc -Wall gives
   60 warnings (the unused ones, and each function that returns nothing) and 5 errors. */
int step0(int n) {
  /* Set from n and never read, which -Wall reports as an unused variable; eleven functions with
     five each give the 11 * 5 = 55. */
  int unused0_0 = n + 0;
  int unused0_1 = n + 1;
  int unused0_2 = n + 2;
  int unused0_3 = n + 3;
  int unused0_4 = n + 4;
  /* n is a parameter, so this return adds no error to the function's five unused variables. */
  return n;
}
int step1(int n) {
  int unused1_0 = n + 0;
  int unused1_1 = n + 1;
  int unused1_2 = n + 2;
  int unused1_3 = n + 3;
  int unused1_4 = n + 4;
  /* missing1 has no declaration in the file. gcc reports an undeclared name once in each function
     that uses it, and each missing name here is used in one function, so five names give five
     errors. */
  return n + missing1;
}
int step2(int n) {
  int unused2_0 = n + 0;
  int unused2_1 = n + 1;
  int unused2_2 = n + 2;
  int unused2_3 = n + 3;
  int unused2_4 = n + 4;
  return n;
}
int step3(int n) {
  int unused3_0 = n + 0;
  int unused3_1 = n + 1;
  int unused3_2 = n + 2;
  int unused3_3 = n + 3;
  int unused3_4 = n + 4;
  return n + missing3;
}
int step4(int n) {
  int unused4_0 = n + 0;
  int unused4_1 = n + 1;
  int unused4_2 = n + 2;
  int unused4_3 = n + 3;
  int unused4_4 = n + 4;
  return n;
}
int step5(int n) {
  int unused5_0 = n + 0;
  int unused5_1 = n + 1;
  int unused5_2 = n + 2;
  int unused5_3 = n + 3;
  int unused5_4 = n + 4;
  return n + missing5;
}
int step6(int n) {
  int unused6_0 = n + 0;
  int unused6_1 = n + 1;
  int unused6_2 = n + 2;
  int unused6_3 = n + 3;
  int unused6_4 = n + 4;
  return n;
}
int step7(int n) {
  int unused7_0 = n + 0;
  int unused7_1 = n + 1;
  int unused7_2 = n + 2;
  int unused7_3 = n + 3;
  int unused7_4 = n + 4;
  /* step6 and step7 both return plain n, so the undeclared names sit in steps 1, 3, 5, 8 and 10. */
  return n;
}
int step8(int n) {
  int unused8_0 = n + 0;
  int unused8_1 = n + 1;
  int unused8_2 = n + 2;
  int unused8_3 = n + 3;
  int unused8_4 = n + 4;
  return n + missing8;
}
int step9(int n) {
  int unused9_0 = n + 0;
  int unused9_1 = n + 1;
  int unused9_2 = n + 2;
  int unused9_3 = n + 3;
  int unused9_4 = n + 4;
  return n;
}
int step10(int n) {
  int unused10_0 = n + 0;
  int unused10_1 = n + 1;
  int unused10_2 = n + 2;
  int unused10_3 = n + 3;
  int unused10_4 = n + 4;
  return n + missing10;
}
