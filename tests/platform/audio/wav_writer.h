/*
 * Builds complete WAV files in memory, correct or deliberately odd: a test sets the fields it
 * cares about and calls Bytes, which puts the fmt and data chunks together in the chosen order and
 * wraps them in a RIFF header.
 */
#pragma once
// Small WAV files for the audio tests.
#include <cstdint>
#include <string>

namespace mewlark_test {

// WAV numbers are little-endian, so the low byte goes first whatever the machine.
inline void Put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
}
inline void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}

struct Wav {
    unsigned format = 1;  // 1 PCM, 3 float, 0xFFFE extensible
    unsigned subFormat = 1;
    unsigned channels = 1;
    std::uint32_t rate = 22050;
    unsigned bits = 16;
    std::uint32_t frames = 11025;
    std::string extraChunkBeforeData = {};  // a whole chunk, id and size included
    bool unknownDataSize = false;      // data size written as 0xFFFFFFFF
    bool dataBeforeFmt = false;

    std::string Bytes() const {
        // Bytes per frame: 16-bit mono gives 2. The division rounds down, so 4-bit mono or zero
        // channels give 0 and an empty data chunk.
        unsigned block = channels * bits / 8;
        std::string fmt = "fmt ";
        bool ext = format == 0xFFFE;
        Put32(fmt, ext ? 40 : 16);
        Put16(fmt, format);
        Put16(fmt, channels);
        Put32(fmt, rate);
        Put32(fmt, rate * block);
        Put16(fmt, block);
        Put16(fmt, bits);
        if (ext) {
            // The extension's size: 2 + 4 + 2 + 14 bytes follow, 22 in all, which with this
            // field's 2 and the basic 16 makes the 40 above.
            Put16(fmt, 22);
            Put16(fmt, bits);
            Put32(fmt, 0);
            Put16(fmt, subFormat);
            fmt += std::string(14, '\0');
        }
        std::string data = "data";
        std::uint32_t bytes = frames * block;
        Put32(data, unknownDataSize ? 0xFFFFFFFFu : bytes);
        for (std::uint32_t i = 0; i < bytes; ++i) data += static_cast<char>((i * 37) & 0x3f);
        std::string body = "WAVE";
        if (dataBeforeFmt)
            body += data + fmt;
        else
            body += fmt + extraChunkBeforeData + data;
        std::string out = "RIFF";
        Put32(out, static_cast<std::uint32_t>(body.size()));
        return out + body;
    }
};

}  // namespace mewlark_test
