// The native call of an external function. Each argument travels in its own
// type (a double for a real, a character pointer for a text), so the platform's
// calling convention places it: up to four arguments may mix the two types in
// any combination, five to sixteen are all doubles. Every signature is a
// function-pointer type made at compile time; the call chooses one by the
// entry's count and types. Call types differ only in the dispatch that chose
// them: the standard convention is the platform's only one.
#include <cstddef>
#include <utility>

#include "engine/net/external_library.h"

namespace {

using Text = const char*;

// Extends the argument list one by one with the type of each position until
// the count is reached, then calls with the result type R.
template <typename R, typename... Done>
R CallMixed(void* address, int32_t count, const bool* isText, const double* numbers,
            const Text* texts, Done... done) {
    constexpr size_t kAt = sizeof...(Done);
    if constexpr (kAt < EXTERNAL_MAX_MIXED_ARGUMENTS) {
        if (static_cast<int32_t>(kAt) < count) {
            if (isText[kAt])
                return CallMixed<R>(address, count, isText, numbers, texts, done..., texts[kAt]);
            return CallMixed<R>(address, count, isText, numbers, texts, done..., numbers[kAt]);
        }
    }
    return reinterpret_cast<R (*)(Done...)>(address)(done...);
}

template <size_t>
using Real = double;

template <typename R, size_t... I>
R CallRealsOf(void* address, const double* numbers, std::index_sequence<I...>) {
    return reinterpret_cast<R (*)(Real<I>...)>(address)(numbers[I]...);
}

template <typename R, size_t N = EXTERNAL_MAX_MIXED_ARGUMENTS + 1>
R CallReals(void* address, int32_t count, const double* numbers) {
    if constexpr (N <= EXTERNAL_MAX_ARGUMENTS) {
        if (static_cast<size_t>(count) == N)
            return CallRealsOf<R>(address, numbers, std::make_index_sequence<N>{});
        return CallReals<R, N + 1>(address, count, numbers);
    }
    return R{};
}

template <typename R>
R Dispatch(const CExternalFunction& f, const double* numbers, const Text* texts) {
    if (f.argumentCount <= EXTERNAL_MAX_MIXED_ARGUMENTS)
        return CallMixed<R>(f.address, f.argumentCount, f.argumentIsText, numbers, texts);
    return CallReals<R>(f.address, f.argumentCount, numbers);
}

}  // namespace

void External_Invoke(const CExternalFunction& f, const double* numbers, const char* const* texts,
                     double* realResult, const char** textResult) {
    if (f.resultIsText)
        *textResult = Dispatch<Text>(f, numbers, texts);
    else
        *realResult = Dispatch<double>(f, numbers, texts);
}
