// Writes the seed corpus of the ds-text fuzzer: one file per reader, each a
// selector byte, a flag byte and a well-formed stream (or text) of its kind.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/seed_writer.h"
#include "tests/common/crc_twins.h"

namespace {

struct Bytes {
    std::vector<uint8_t> b;
    Bytes& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& I32(int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& F64(double d) {
        uint64_t u;
        static_assert(sizeof u == sizeof d);
        __builtin_memcpy(&u, &d, sizeof u);
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    Bytes& Text(const std::string& s) {
        I32(static_cast<int32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // A real, a string, an array of one row and an int32: the value kinds.
    Bytes& Values() {
        I32(0).F64(2.5);
        I32(1).Text("seed");
        I32(2).I32(1).I32(2).I32(7).I32(9).I32(5);
        return I32(7).I32(-3);
    }
};


}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_ds_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string json = "eyAiYSI6IDEuMDAwMDAwLCAibCI6IFsgMSwgIngiLCB7ICJuIjogbnVsbCB9IF0gfQA=";
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"stack", Bytes().U8(0).U8(0).I32(102).I32(4).Values()},
        {"stack_older", Bytes().U8(0).U8(0).I32(101).I32(2).I32(0).F64(1).I32(1).Text("x")},
        {"queue", Bytes().U8(1).U8(0).I32(202).I32(4).I32(1).I32(4).Values()},
        {"list", Bytes().U8(2).U8(0).I32(302).I32(4).Values()},
        {"list_legacy", Bytes().U8(2).U8(1).I32(302).I32(1).I32(0).F64(3).Text("3")},
        {"map", Bytes().U8(3).U8(0).I32(402).I32(2).Values()},
        {"priority", Bytes().U8(4).U8(0).I32(502).I32(2).Values()},
        {"grid", Bytes().U8(5).U8(0).I32(602).I32(2).I32(2).Values()},
        {"map_older", Bytes().U8(6).U8(0)},
        {"map_one_crc", [] {
             // Real keys that share one CRC-32, each its own value.
             Bytes map = Bytes().U8(3).U8(0).I32(402).I32(32);
             for (double d : crc_twins::Reals(32)) map.I32(0).F64(d).I32(0).F64(d);
             return map;
         }()},
        {"map_older_repeats", Bytes().U8(6).U8(0)},
        {"secure", Bytes().U8(7).U8(1)},
    };
    for (auto [name, bytes] : seeds) {
        if (name == "map_older")
            for (char c : std::string("0:3FF0000000000000:4000000000000000,3:6B:76")) bytes.U8(c);
        // One text key three times: the first answers until deleted.
        if (name == "map_older_repeats")
            for (char c : std::string("1:6B:3FF0000000000000,1:6B:4000000000000000,3:6B:76"))
                bytes.U8(c);
        if (name == "secure")
            for (char c : json) bytes.U8(c);
        if (!Seed_Write(dir, name, bytes.b)) {
            std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
            return 1;
        }
    }
    return 0;
}
