// Box holds one int; main builds it with 1, then calls put, declared with one parameter, with two
// arguments.
struct Box {
    Box(int v) : value(v) {}
    void put(int v) { value = v; }
    int value;
};
int main()
{
    Box b(1);
    b.put(1, 2);
    return b.value;
}
