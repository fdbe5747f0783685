// BMP and WAV writers, in the plain forms the library's grabber reads, and plain text.
#include "data_tools.h"

#include <cstdio>

namespace {

// Little-endian bytes onto a growing file image.
void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
// Likewise, four bytes.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A whole file image to disk.
bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// File header and a version-3 info header: the grabber refuses newer versions.
void bmp_headers(std::vector<uint8_t>& out, int w, int h, int bits, uint32_t palette_bytes,
                 uint32_t pixel_bytes) {
    const uint32_t offset = 14 + 40 + palette_bytes;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + pixel_bytes);
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(w));
    put32(out, static_cast<uint32_t>(h));
    put16(out, 1);
    put16(out, bits);
    put32(out, 0);
    put32(out, pixel_bytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, palette_bytes / 4);
    put32(out, 0);
}

} // namespace

// Bottom-up rows, blue first, each padded to four bytes.
bool write_bmp24(const std::string& path, const picture& p) {
    const int stride = (p.w * 3 + 3) & ~3;
    std::vector<uint8_t> out;
    bmp_headers(out, p.w, p.h, 24, 0, static_cast<uint32_t>(stride * p.h));
    for (int y = p.h - 1; y >= 0; --y) {
        const uint8_t* row = &p.rgb[static_cast<size_t>(y) * p.w * 3];
        for (int x = 0; x < p.w; ++x) {
            out.push_back(row[x * 3 + 2]);
            out.push_back(row[x * 3 + 1]);
            out.push_back(row[x * 3 + 0]);
        }
        for (int pad = p.w * 3; pad < stride; ++pad) {
            out.push_back(0);
        }
    }
    return save(path, out);
}

// A full 256-entry palette, then bottom-up rows of indices.
bool write_bmp8(const std::string& path, const indexed_picture& p) {
    const int stride = (p.w + 3) & ~3;
    std::vector<uint8_t> out;
    bmp_headers(out, p.w, p.h, 8, 256 * 4, static_cast<uint32_t>(stride * p.h));
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = i < static_cast<int>(p.palette.size()) ? p.palette[i] : 0;
        out.push_back(c & 0xFF);
        out.push_back((c >> 8) & 0xFF);
        out.push_back((c >> 16) & 0xFF);
        out.push_back(0);
    }
    for (int y = p.h - 1; y >= 0; --y) {
        for (int x = 0; x < stride; ++x) {
            out.push_back(x < p.w ? p.index[static_cast<size_t>(y) * p.w + x] : 0);
        }
    }
    return save(path, out);
}

// The canonical 44-byte RIFF header, then the frames.
bool write_wav(const std::string& path, const sound& s) {
    const uint32_t data_bytes = static_cast<uint32_t>(s.frames.size() * 2);
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    put32(out, 36 + data_bytes);
    for (char c : std::string("WAVEfmt ")) {
        out.push_back(static_cast<uint8_t>(c));
    }
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, static_cast<uint32_t>(s.rate));
    put32(out, static_cast<uint32_t>(s.rate * 2));
    put16(out, 2);
    put16(out, 16);
    for (char c : std::string("data")) {
        out.push_back(static_cast<uint8_t>(c));
    }
    put32(out, data_bytes);
    for (int16_t v : s.frames) {
        put16(out, static_cast<uint16_t>(v));
    }
    return save(path, out);
}

// The text as it is, for a script to read.
bool write_text(const std::string& path, const std::string& text) {
    return save(path, std::vector<uint8_t>(text.begin(), text.end()));
}
