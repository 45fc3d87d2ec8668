#include "platform/sqlite/WriteAheadLog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace Sqlite {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kFrameHeaderSize = 24;

std::uint32_t BigEndian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

/// SQLite's running checksum of the log: pairs of 32-bit words, in the byte order the header's magic
/// number names.
struct Checksum {
    bool bigEndian = true;
    std::uint32_t s1 = 0;
    std::uint32_t s2 = 0;

    void Add(const unsigned char* bytes, std::size_t size) {
        for (std::size_t i = 0; i + 8 <= size; i += 8) {
            s1 += Word(bytes + i) + s2;
            s2 += Word(bytes + i + 4) + s1;
        }
    }
    std::uint32_t Word(const unsigned char* bytes) const {
        return bigEndian ? BigEndian(bytes)
                         : (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) |
                               (std::uint32_t{bytes[1]} << 8) | std::uint32_t{bytes[0]};
    }
    bool Matches(const unsigned char* stored) const {
        return BigEndian(stored) == s1 && BigEndian(stored + 4) == s2;
    }
};

} // namespace

std::int64_t CountCommitsBehindDamage(const std::string& walPath) {
    std::ifstream in(walPath, std::ios::binary);
    if (!in) {
        return 0;
    }
    const std::vector<unsigned char> log((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
    if (log.size() < kHeaderSize) {
        return 0;
    }
    const unsigned char* header = log.data();
    const std::uint32_t magic = BigEndian(header);
    const std::uint32_t pageSize = BigEndian(header + 8);
    if ((magic & 0xfffffffe) != 0x377f0682 || pageSize < 512 || pageSize > 65536 ||
        (pageSize & (pageSize - 1)) != 0) {
        return 0; // no log SQLite would read at all
    }
    Checksum checksum{.bigEndian = (magic & 1) != 0};
    checksum.Add(header, 24);
    if (!checksum.Matches(header + 24)) {
        return 0;
    }
    const std::size_t frameSize = kFrameHeaderSize + pageSize;
    const std::size_t frames = (log.size() - kHeaderSize) / frameSize;
    const auto sameGeneration = [&](const unsigned char* frame) {
        return BigEndian(frame + 8) == BigEndian(header + 16) &&
               BigEndian(frame + 12) == BigEndian(header + 20);
    };
    std::size_t frame = 0;
    for (; frame < frames; ++frame) {
        const unsigned char* bytes = log.data() + kHeaderSize + frame * frameSize;
        if (!sameGeneration(bytes)) {
            break; // the end of this generation (an older one's frames follow), or a damaged frame header
        }
        checksum.Add(bytes, 8);
        checksum.Add(bytes + kFrameHeaderSize, pageSize);
        if (!checksum.Matches(bytes + 16)) {
            break;
        }
    }
    // The first frame that does not check out is the end of what SQLite reads. A kill while a save was
    // being written leaves just that: the save's last frame torn and nothing of this generation after
    // it, a save that was never done and is no loss. Damage has frames of the generation after it: the
    // saves from the bad frame on are lost.
    const auto laterFrameOfThisGeneration = [&](std::size_t from) {
        for (std::size_t later = from + 1; later < frames; ++later) {
            if (sameGeneration(log.data() + kHeaderSize + later * frameSize)) {
                return true;
            }
        }
        return false;
    };
    if (frame >= frames || !laterFrameOfThisGeneration(frame)) {
        return 0;
    }
    std::int64_t lost = 0;
    for (; frame < frames; ++frame) {
        const unsigned char* bytes = log.data() + kHeaderSize + frame * frameSize;
        lost += sameGeneration(bytes) && BigEndian(bytes + 4) != 0;
    }
    return lost;
}

} // namespace Sqlite
