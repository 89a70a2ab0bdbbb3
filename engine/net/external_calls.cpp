// The native call of an external function. Each argument travels in its own
// type (a double for a real, a character pointer for a text), so the platform's
// calling convention places it: up to four arguments may mix the two types in
// any combination, five to sixteen are all doubles. Every signature is a
// function-pointer type made at compile time; the definition picks the one of
// its count and types once, so a call is one indirect call to a routine that
// makes the native call. Call types differ only in the dispatch that chose
// them: the standard convention is the platform's only one.
#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "engine/net/external_library.h"
#include "engine/runtime/rvalue.h"

namespace {

using Text = const char*;

template <bool IsText>
using ArgType = std::conditional_t<IsText, Text, double>;

template <bool IsText>
ArgType<IsText> Pick(const double* numbers, const Text* texts, size_t i) {
    if constexpr (IsText)
        return texts[i];
    else
        return numbers[i];
}

void Store(double value, double* real, Text*) {
    *real = value;
}
void Store(Text value, double*, Text* text) {
    *text = value;
}

// Argument i is a text when bit i of Mask is set.
template <typename R, unsigned Mask, size_t... I>
void Run(void* address, [[maybe_unused]] const double* numbers, [[maybe_unused]] const Text* texts,
         double* real, Text* text, std::index_sequence<I...>) {
    using Fn = R (*)(ArgType<((Mask >> I) & 1u) != 0>...);
    Store(reinterpret_cast<Fn>(address)(Pick<((Mask >> I) & 1u) != 0>(numbers, texts, I)...), real,
          text);
}

template <typename R, size_t Count, unsigned Mask>
void RunSignature(void* address, const double* numbers, const Text* texts, double* real,
                  Text* text) {
    Run<R, Mask>(address, numbers, texts, real, text, std::make_index_sequence<Count>{});
}

// Reals only, read from the values themselves.
inline double RealOf(const RValue& value) {
    return value.Kind() == VALUE_REAL ? value.val : External_NumberOf(value);
}

template <size_t I>
using Real = double;

template <size_t... I>
double RunReals(void* address, const RValue* args, std::index_sequence<I...>) {
    using Fn = double (*)(Real<I>...);
    // Read in order before the call (a braced list is evaluated left to right).
    [[maybe_unused]] const double values[sizeof...(I) + 1] = {RealOf(args[I])..., 0.0};
    return reinterpret_cast<Fn>(address)(values[I]...);
}

template <size_t Count>
double RunRealSignature(void* address, const RValue* args) {
    return RunReals(address, args, std::make_index_sequence<Count>{});
}

template <size_t... C>
constexpr std::array<ExternalRealInvoker, sizeof...(C)> RealRoutines(std::index_sequence<C...>) {
    return {&RunRealSignature<C>...};
}
constexpr auto kRealRoutines = RealRoutines(std::make_index_sequence<EXTERNAL_MAX_ARGUMENTS + 1>{});

// The routines of one count, indexed by the text mask.
template <typename R, size_t Count, unsigned... Masks>
constexpr std::array<ExternalInvoker, sizeof...(Masks)> MasksOf(
    std::integer_sequence<unsigned, Masks...>) {
    return {&RunSignature<R, Count, Masks>...};
}

// Counts 0-4 with every mask, then 5-16 reals only: entry (count, mask) at
// 2^count - 1 + mask for the mixed counts.
template <typename R>
struct Table {
    static constexpr auto k0 = MasksOf<R, 0>(std::make_integer_sequence<unsigned, 1>{});
    static constexpr auto k1 = MasksOf<R, 1>(std::make_integer_sequence<unsigned, 2>{});
    static constexpr auto k2 = MasksOf<R, 2>(std::make_integer_sequence<unsigned, 4>{});
    static constexpr auto k3 = MasksOf<R, 3>(std::make_integer_sequence<unsigned, 8>{});
    static constexpr auto k4 = MasksOf<R, 4>(std::make_integer_sequence<unsigned, 16>{});

    template <size_t... C>
    static constexpr std::array<ExternalInvoker, sizeof...(C)> Reals(std::index_sequence<C...>) {
        return {&RunSignature<R, C + EXTERNAL_MAX_MIXED_ARGUMENTS + 1, 0>...};
    }
    static constexpr auto kReals =
        Reals(std::make_index_sequence<EXTERNAL_MAX_ARGUMENTS - EXTERNAL_MAX_MIXED_ARGUMENTS>{});

    static ExternalInvoker Find(int32_t count, unsigned mask) {
        switch (count) {
            case 0:
                return k0[0];
            case 1:
                return k1[mask & 1u];
            case 2:
                return k2[mask & 3u];
            case 3:
                return k3[mask & 7u];
            case 4:
                return k4[mask & 15u];
            default:
                return kReals[count - EXTERNAL_MAX_MIXED_ARGUMENTS - 1];
        }
    }
};

}  // namespace

ExternalRealInvoker External_FindRealInvoker(int32_t argumentCount) {
    if (argumentCount < 0 || argumentCount > EXTERNAL_MAX_ARGUMENTS) return nullptr;
    return kRealRoutines[static_cast<size_t>(argumentCount)];
}

ExternalInvoker External_FindInvoker(int32_t argumentCount, const bool* argumentIsText,
                                     bool resultIsText) {
    if (argumentCount < 0 || argumentCount > EXTERNAL_MAX_ARGUMENTS) return nullptr;
    unsigned mask = 0;
    for (int32_t i = 0; i < argumentCount; ++i)
        if (argumentIsText[i]) {
            if (argumentCount > EXTERNAL_MAX_MIXED_ARGUMENTS) return nullptr;
            mask |= 1u << i;
        }
    return resultIsText ? Table<Text>::Find(argumentCount, mask)
                        : Table<double>::Find(argumentCount, mask);
}
