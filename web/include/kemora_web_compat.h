// Forced into every file of the browser build: what emscripten 3.1.6's C++ library lacks.
// Its <charconv> has no floating-point to_chars; this one gives the shortest decimal text that
// reads back as the same float, as the standard one does.
#pragma once
#ifdef __cplusplus
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace std {
inline to_chars_result to_chars(char* first, char* last, float value) {
    char buf[48];
    int n = 0;
    for (int precision = 1; precision <= 9; ++precision) {
        n = std::snprintf(buf, sizeof buf, "%.*g", precision, double(value));
        if (std::strtof(buf, nullptr) == value) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    for (int i = 0; i < n; ++i) first[i] = buf[i];
    return {first + n, errc()};
}
}  // namespace std
#endif
