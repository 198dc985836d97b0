// A stable sort for the lists a frame refills: std::stable_sort takes a fresh buffer on every
// call, so a frame that sorts would allocate; this one merges through a scratch vector the
// caller keeps between frames, so sorting a list that has not grown allocates nothing.
#pragma once
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace kemora {

// Sorts `v` by `less`, keeping the order of equal elements (as std::stable_sort does). `scratch`
// is only working storage: its contents are unspecified afterwards, its capacity is what is kept.
template <class T, class Less>
void StableSort(std::vector<T>& v, std::vector<T>& scratch, Less less) {
    const std::size_t n = v.size();
    if (n < 2) return;
    // Short runs by insertion (stable, in place), then merges of doubling width.
    constexpr std::size_t kRun = 16;
    for (std::size_t lo = 0; lo < n; lo += kRun) {
        const std::size_t hi = std::min(n, lo + kRun);
        for (std::size_t i = lo + 1; i < hi; ++i) {
            T x = std::move(v[i]);
            std::size_t j = i;
            for (; j > lo && less(x, v[j - 1]); --j) v[j] = std::move(v[j - 1]);
            v[j] = std::move(x);
        }
    }
    if (n <= kRun) return;
    scratch.resize(n);
    std::vector<T>* from = &v;
    std::vector<T>* to = &scratch;
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const auto first = from->begin();
            const std::size_t mid = std::min(n, lo + width), hi = std::min(n, lo + 2 * width);
            // std::merge takes from the first run on ties: equal elements keep their order.
            std::merge(std::make_move_iterator(first + lo), std::make_move_iterator(first + mid),
                       std::make_move_iterator(first + mid), std::make_move_iterator(first + hi),
                       to->begin() + lo, less);
        }
        std::swap(from, to);
    }
    if (from != &v) std::move(from->begin(), from->end(), v.begin());
}

}  // namespace kemora
