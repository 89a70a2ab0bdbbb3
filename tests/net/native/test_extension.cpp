// A small native library the external-call and extension tests load: plain C
// functions over doubles and texts, counters that show whether a function
// ran, and the runner services it receives through RegisterCallbacks.
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int g_calls = 0;
int g_inits = 0;
int g_finals = 0;
std::string g_text;
using PostFn = int (*)(int, int);
using CreateFn = int (*)(int, ...);
using AddRealFn = int (*)(int, const char*, double);
using AddStringFn = int (*)(int, const char*, const char*);
PostFn g_post = nullptr;
CreateFn g_create = nullptr;
AddRealFn g_addReal = nullptr;
AddStringFn g_addString = nullptr;

}  // namespace

extern "C" {

double vt_add(double a, double b) {
    ++g_calls;
    return a + b;
}
double vt_calls() {
    return g_calls;
}
// The text n times.
const char* vt_repeat(const char* text, double n) {
    g_text.clear();
    for (int i = 0; i < static_cast<int>(n); ++i) g_text += text ? text : "(null)";
    return g_text.c_str();
}
// Overwrites the text it was given, as a careless library might.
double vt_scribble(const char* given) {
    char* text = const_cast<char*>(given);
    const size_t length = text ? std::strlen(text) : 0;
    if (text) std::memset(text, 'X', length);
    return static_cast<double>(length);
}
const char* vt_null_text() {
    return nullptr;
}
double vt_mixed(double a, const char* b, double c, const char* d) {
    return a * 1000 + std::strlen(b) * 100 + c * 10 + std::strlen(d);
}
double vt_sum8(double a, double b, double c, double d, double e, double f, double g, double h) {
    return a + b * 2 + c * 3 + d * 4 + e * 5 + f * 6 + g * 7 + h * 8;
}
double vt_sum16(double a, double b, double c, double d, double e, double f, double g, double h,
                double i, double j, double k, double l, double m, double n, double o, double p) {
    return a + b + c + d + e + f + g + h + i + j + k + l + m + n + o + p * 100;
}
double vt_init() {
    return ++g_inits;
}
double vt_final() {
    return ++g_finals;
}
double vt_inits() {
    return g_inits;
}
double vt_finals() {
    return g_finals;
}
void vt_RegisterCallbacks_ext(void* post, void* create, void* addReal, void* addString) {
    g_post = reinterpret_cast<PostFn>(post);
    g_create = reinterpret_cast<CreateFn>(create);
    g_addReal = reinterpret_cast<AddRealFn>(addReal);
    g_addString = reinterpret_cast<AddStringFn>(addString);
}
// Posts an event of the sub-type with a map {"kind": "native", "n": 5,
// "r": 2.5, "s": "t"}; the map's handle, -1 without the services. Adds to
// map 9999 too, which must be refused.
double vt_post(double subtype) {
    if (!g_post) return -1;
    const int map = g_create(2, "kind", 0.0, "native", "n", 5.0, static_cast<const char*>(nullptr));
    g_addReal(map, "r", 2.5);
    g_addString(map, "s", "t");
    if (g_addReal(9999, "r", 1.0) != 0) return -2;
    g_post(map, static_cast<int>(subtype));
    return map;
}

}  // extern "C"
