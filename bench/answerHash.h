// A hash of answers, printed beside a benchmark's check so that a change of
// speed can show it kept every answer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace VYR::BENCH {

// FNV-1a over the bytes of a run of answers.
struct answerHash {
    std::uint64_t value = 1469598103934665603ull;
    template <class T> void add(const T& v)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(&v);
        for (std::size_t i = 0; i < sizeof v; ++i)
            value = (value ^ b[i]) * 1099511628211ull;
    }
};

} // namespace VYR::BENCH
