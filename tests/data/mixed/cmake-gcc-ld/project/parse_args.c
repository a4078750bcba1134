/* main passes argc to count_args and returns its result. */
int count_args(int argc) {
  return argc - 1
}

int main(int argc, char **argv) { return count_args(argc); }
