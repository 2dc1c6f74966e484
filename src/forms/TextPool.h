#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace pellucid {

// Texts kept one after another in chunks of a fixed size, each behind its length and found by a 32-bit
// place. Unlike one growing string, the pool never copies what it holds to grow, what it has taken and not
// filled is under one chunk, and a cell of a list needs nothing but the place: a list of 100,000 rows holds
// little more than its text, even while it is filled.
class TextPool {
  public:
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;  // the place of every empty text

    // Keeps `text` and gives its place, good until clear(); an empty text takes no room. A text longer than a
    // chunk takes a chunk of its own. Returns false, keeping nothing, when no place is left.
    bool add(std::string_view text, std::uint32_t& place) {
        if (text.empty()) {
            place = kEmpty;
            return true;
        }
        if (text.size() > 0xFFFFFFFFu) return false;
        unsigned char prefix[kMostPrefixBytes];
        const std::size_t prefixBytes = writeLength(prefix, text.size());
        const std::size_t bytes = prefixBytes + text.size();
        if (chunks_.empty() || bytes > kChunkBytes - used_) {
            if (chunks_.size() >= kMostChunks) return false;
            chunks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(std::max(bytes, kChunkBytes)));
            used_ = 0;
        }
        place = static_cast<std::uint32_t>(((chunks_.size() - 1) << kPlaceBits) | used_);
        unsigned char* target = chunks_.back().get() + used_;
        std::memcpy(target, prefix, prefixBytes);
        std::memcpy(target + prefixBytes, text.data(), text.size());
        used_ = std::min(used_ + bytes, kChunkBytes);
        bytes_ += text.size();
        return true;
    }

    std::string_view at(std::uint32_t place) const {
        if (place == kEmpty) return {};
        const unsigned char* start = chunks_[place >> kPlaceBits].get() + (place & kPlaceMask);
        std::size_t length = 0;
        const std::size_t prefixBytes = readLength(start, length);
        return {reinterpret_cast<const char*>(start + prefixBytes), length};
    }

    // Puts `text` where the text at `place` is, when it is no longer; false, changing nothing, when it is.
    bool replace(std::uint32_t& place, std::string_view text) {
        if (text.empty()) {
            place = kEmpty;
            return true;
        }
        if (place == kEmpty || text.size() > at(place).size()) return false;
        // A length no greater takes no more bytes to write.
        unsigned char* start = chunks_[place >> kPlaceBits].get() + (place & kPlaceMask);
        const std::size_t prefixBytes = writeLength(start, text.size());
        std::memcpy(start + prefixBytes, text.data(), text.size());
        return true;
    }

    // Bytes of all the texts added since the last clear(), their lengths left out.
    std::size_t bytes() const { return bytes_; }

    void clear() {
        chunks_.clear();
        chunks_.shrink_to_fit();
        used_ = 0;
        bytes_ = 0;
    }

  private:
    static constexpr unsigned kPlaceBits = 16;  // a place within a chunk
    static constexpr std::uint32_t kPlaceMask = (1u << kPlaceBits) - 1;
    static constexpr std::size_t kMostChunks = std::size_t{1} << (32 - kPlaceBits);
    static constexpr std::size_t kMostPrefixBytes = 5;  // a 32-bit length, seven bits a byte
    static_assert(kChunkBytes == std::size_t{1} << kPlaceBits);

    static std::size_t writeLength(unsigned char* out, std::size_t length) {
        std::size_t n = 0;
        for (; length >= 0x80; length >>= 7) out[n++] = static_cast<unsigned char>(length | 0x80);
        out[n++] = static_cast<unsigned char>(length);
        return n;
    }
    static std::size_t readLength(const unsigned char* in, std::size_t& length) {
        std::size_t n = 0;
        length = 0;
        for (unsigned shift = 0;; shift += 7) {
            const unsigned char byte = in[n++];
            length |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return n;
        }
    }

    std::vector<std::unique_ptr<unsigned char[]>> chunks_;
    std::size_t used_ = 0;  // bytes filled in the latest chunk
    std::size_t bytes_ = 0;
};

}  // namespace pellucid
