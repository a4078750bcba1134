/* main returns a name this file does not declare, beside an unread local. */
int main(void) {
  int unused;
  return missing;
}
