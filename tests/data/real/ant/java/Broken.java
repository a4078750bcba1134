public class Broken {
  void f() {
    undefinedMethod();
  }
}
