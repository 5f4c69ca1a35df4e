// Level files built by hand, byte by byte at the offsets of the file layout,
// for the level tests.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace test {

// The hand-built file: its bytes and where each chunk starts.
struct LevelBytes {
    std::vector<Byte> bytes;
    std::vector<size_t> chunk_starts;

    // The bytes of chunk i.
    std::vector<Byte> chunk_at(size_t i) const {
        const size_t to = i + 1 < chunk_starts.size() ? chunk_starts[i + 1] : bytes.size();
        return std::vector<Byte>(bytes.begin() + long(chunk_starts[i]), bytes.begin() + long(to));
    }
    LevelBytes& chunk(const std::vector<Byte>& chunk_bytes) {
        chunk_starts.push_back(bytes.size());
        bytes.insert(bytes.end(), chunk_bytes.begin(), chunk_bytes.end());
        return *this;
    }
};

// Builds records; `filler` goes into every byte without meaning (links,
// pictures and the bytes after a text's end).
class LevelFileBuilder {
public:
    explicit LevelFileBuilder(Byte filler = 0) : filler_(filler) {}

    LevelBytes header(Word dX, Word dY, const std::string& name = "demo.lvl") const {
        std::vector<Byte> h(1028, filler_);
        text(h, 0, name);
        text(h, 256, "Tester");
        text(h, 512, "15.06.1995");
        text(h, 768, "keiner");
        word(h, 1024, dX);
        word(h, 1026, dY);
        return LevelBytes{h, {}};
    }

    // Tile byte i of a pattern made with seed s.
    static Byte tile_byte(size_t i, Byte s) { return Byte(i * 31 + s); }

    std::vector<Byte> pattern(const std::string& name, Byte seed) const {
        std::vector<Byte> c = chunk(1, 264);
        text(c, 2 + 4, name);
        for (size_t i = 0; i < 61440; ++i) c.push_back(tile_byte(i, seed));
        return c;
    }

    // cells: the map bytes as they are to stand in the file.
    std::vector<Byte> ebene(const std::string& pattern_name, const std::string& name, Word flags, Integer prioritaet,
                            Integer gran_x, Integer gran_y, const std::vector<Byte>& cells) const {
        std::vector<Byte> c = chunk(2, 532);
        text(c, 2 + 4, pattern_name);
        text(c, 2 + 260, name);
        word(c, 2 + 520, flags);
        word(c, 2 + 522, Word(prioritaet));
        word(c, 2 + 524, Word(gran_x));
        word(c, 2 + 526, Word(gran_y));
        c.insert(c.end(), cells.begin(), cells.end());
        return c;
    }

    std::vector<Byte> sign(Integer pX, Integer pY, Word art, Word flags, const std::string& edit_name) const {
        std::vector<Byte> c = chunk(3, 272);
        word(c, 2 + 0, Word(pX));
        word(c, 2 + 2, Word(pY));
        word(c, 2 + 4, art);
        word(c, 2 + 6, flags);
        text(c, 2 + 16, edit_name);
        return c;
    }

    // words: SchalterX, SchalterY, maxX, maxY, minX, minY, pX, pY, Art, Flags.
    std::vector<Byte> plat(const std::vector<Word>& words, Byte an_aus, Word counter, const std::string& schalter_name,
                           const std::string& edit_name) const {
        std::vector<Byte> c = chunk(4, 547);
        for (size_t i = 0; i < 10; ++i) word(c, 2 + 2 * i, words[i]);
        c[2 + 20] = an_aus;
        word(c, 2 + 21, counter);
        text(c, 2 + 35, schalter_name);
        text(c, 2 + 291, edit_name);
        return c;
    }

    // words: Leben, Energie, Punkte1, Punkte2, Punkte3, R, vX, vY, pX, pY, Waffe, Flags, Counter.
    std::vector<Byte> held(const std::vector<Word>& words, const std::string& edit_name) const {
        std::vector<Byte> c = chunk(5, 286);
        for (size_t i = 0; i < 13; ++i) word(c, 2 + 2 * i, words[i]);
        text(c, 2 + 30, edit_name);
        return c;
    }

    // words: Leben, R, vX, vY, pX, pY, Art, Flags, Counter.
    std::vector<Byte> wesen(const std::vector<Word>& words, const std::string& edit_name) const {
        std::vector<Byte> c = chunk(6, 282);
        for (size_t i = 0; i < 9; ++i) word(c, 2 + 2 * i, words[i]);
        text(c, 2 + 26, edit_name);
        return c;
    }

    static void word(std::vector<Byte>& b, size_t at, Word v) {
        b[at] = Byte(v);
        b[at + 1] = Byte(v >> 8);
    }

private:
    // Identifier and a record of filler bytes, so links and pictures hold filler.
    std::vector<Byte> chunk(Word identifier, size_t record_size) const {
        std::vector<Byte> c(2 + record_size, filler_);
        word(c, 0, identifier);
        return c;
    }
    void text(std::vector<Byte>& b, size_t at, const std::string& s) const {
        b[at] = Byte(s.size());
        for (size_t i = 0; i < s.size(); ++i) b[at + 1 + i] = Byte(s[i]);
    }

    Byte filler_;
};

}  // namespace test
