// Writes the seed corpora of the INI, JSON-decoding, buffer-loading and
// model-text fuzzers into DIR/ini, DIR/json_decode, DIR/buffer_load and
// DIR/model_text.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/seed_writer.h"
#include "tests/common/crc_twins.h"

namespace {

using Bytes = std::vector<uint8_t>;


// Takes a std::string so that a text with zero bytes can be passed whole; a bare literal converts
// only up to its first zero byte.
Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The value form of buffers: a kind word, then the value.
struct Values {
    Bytes b{0, 0};  // selector bytes of the buffer fuzzer: fixed, alignment 1
    // Appends the low byte first on any host. The shift works on the unsigned value, so -3 becomes
    // FD FF FF FF.
    Values& I32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    // Copies the bit pattern of the double rather than converting its value, then writes it low
    // byte first: 2.5 is 0x4004000000000000, so six zero bytes, 04, 40.
    Values& F64(double d) {
        uint64_t u;
        std::memcpy(&u, &d, sizeof u);
        for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(u >> (8 * i)));
        return *this;
    }
    // The closing zero byte is the only mark of the end, as no length is written: "seed" takes
    // five bytes.
    Values& Str(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
};

// Returns two selector bytes followed by the zlib stream of the text. The buffer is first sized
// for compressBound's worst case, so the stream fits whatever the text.
Bytes Zlib(const std::string& text) {
    uLongf length = compressBound(static_cast<uLong>(text.size()));
    Bytes out(length + 2, 0);
    out[0] = 1;  // a grow buffer
    // length goes in as the room after the selector bytes and comes out as the size of the stream.
    compress(out.data() + 2, &length, reinterpret_cast<const Bytes::value_type*>(text.data()),
             static_cast<uLong>(text.size()));
    // Cuts the unused room, which would otherwise trail the stream as zero bytes.
    out.resize(length + 2);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_file_seeds DIR\n");
        return 2;
    }
    const std::string root = argv[1];
    const std::vector<std::pair<std::string, Bytes>> ini = {
        {"example", Text("[a]\r\nx=1\r\ny = \"two words\" ; note\r\n")},
        {"comments", Text("# top\n; more\r\n[s]\n#x=1\nk='q' rest\nv=a \t;c\n=e\n[s]\nk=2")},
        {"odd", Text("\xEF\xBB\xBFjunk\r\n[t]\njunk\r\nx=\n[u\nz=")},
        // Enough keys and sections to be indexed, names repeated in both.
        {"repeated", Text([] {
             std::string t;
             // Sections s0 to s15 open twice and s16 to s23 once; every opening sets k twice.
             for (int i = 0; i < 40; ++i)
                 t += "[s" + std::to_string(i % 24) + "]\nk=" + std::to_string(i) + "\nk=again\n";
             // No header comes between, so these keys fall under the last one opened, s15 (39 %
             // 24). Each of k0 to k19 comes twice, k0 as 0 and then 20.
             for (int i = 0; i < 40; ++i) t += "k" + std::to_string(i % 20) + "=" + std::to_string(i) + "\n";
             return t;
         }())},
    };
    // "plain" is not JSON at all, and the 2147483648 in "escapes" is one more than an int32 holds.
    const std::vector<std::pair<std::string, Bytes>> json = {
        {"object", Text("{ \"a\": 1.000000, \"b\": \"x\", \"l\": [ 1, { \"n\": null }, [ ] ] }")},
        {"array", Text("  [1, 2, \"three\", true, null]  ")},
        {"plain", Text("hello \"quoted\" text")},
        {"escapes", Text("{\"s\": \"\\u00e9\\n\\t\\\\\\/\", \"i\": 2147483648, \"e\": 1e-7}")},
        // Member names that share one CRC-32.
        {"one_crc", Text(crc_twins::JsonObject(crc_twins::Texts(64)))},
    };
    const std::vector<std::pair<std::string, Bytes>> buffer = {
        {"values", Values()
                       .I32(0)
                       .F64(2.5)
                       .I32(1)
                       .Str("seed")
                       .I32(2)
                       .I32(1)
                       .I32(2)
                       .I32(0)
                       .F64(1)
                       .I32(7)
                       .I32(-3)
                       .I32(7)
                       .I32(9)
                       .b},
        {"zlib", Zlib("a compressed buffer, a compressed buffer, a compressed buffer")},
        {"wrap", Bytes{2, 3, 0x80, 0x81, 0x82, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"fast", Bytes{3, 0, 'f', 'a', 's', 't', 0xFF}},
    };
    // "buffer" has a zero byte after each line, so its length is given: 5 + 3 + 38 + 23 = 69, and
    // must change with the text. Its literals are split because \0 directly before a digit would
    // be read as one longer octal escape. "short" announces 2000000000 lines but holds barely two.
    const std::vector<std::pair<std::string, Bytes>> model = {
        {"saved", Text("100\n3\n0     4.0000     0.0000     0.0000     0.0000     0.0000     0.0000"
                       "     0.0000     0.0000     0.0000     0.0000\n"
                       "3    10.0000    20.0000     0.0000 16777215.0000     0.5000     0.0000"
                       "     0.0000     0.0000     0.0000     0.0000\n"
                       "11     0.0000     0.0000     0.0000    10.0000    10.0000    20.0000"
                       "     1.0000     1.0000     1.0000    24.0000\n")},
        {"buffer", Text(std::string("100\n\0"
                                    "2\n\0"
                                    "2 1.0000 2.0000 3.0000 0 0 0 0 0 0 0\n\0"
                                    "1 0 0 0 0 0 0 0 0 0 0\n\0",
                                    69))},
        {"short", Text("100\r\n2000000000\r\n13 1 2 3 4 5 6 1 1 500\r\n2 1")},
        {"version", Text("101\n1\n2 1 2 3 0 0 0 0 0 0 0\n")},
    };
    const struct {
        const char* folder;
        const std::vector<std::pair<std::string, Bytes>>* seeds;
    } corpora[] = {
        {"ini", &ini}, {"json_decode", &json}, {"buffer_load", &buffer}, {"model_text", &model}};
    // Makes one level only, so DIR's parent must exist. The result is ignored, which lets a rerun
    // into an existing DIR go on.
    mkdir(root.c_str(), 0775);
    for (const auto& corpus : corpora)
        for (const auto& [name, bytes] : *corpus.seeds)
            if (!Seed_Write(root + "/" + corpus.folder, name, bytes)) {
                std::fprintf(stderr, "cannot write %s/%s/%s\n", root.c_str(), corpus.folder,
                             name.c_str());
                // The first failed write ends the run; seeds written before it stay in DIR.
                return 1;
            }
    return 0;
}
