/*
 * Calling quad with a std::string instantiates twice for that type too, so v * 2 is checked there.
 */
#include <string>
template <typename T> T twice(T v) { return v * 2; }
template <typename T> T quad(T v) { return twice(twice(v)); }
int main()
{
    std::string s = "a";
    int unused = 0;
    return quad(s).size();
}
