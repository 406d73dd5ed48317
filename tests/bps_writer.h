#pragma once

// Builds BPS patches action by action, for the tests and the installer benchmark: header, actions,
// then the three checksums (each can be spoiled to test the checks).

#include <cstdint>
#include <string>

#include "launcher/crc32.h"

class BpsWriter {
public:
    // The format's variable-length number.
    static std::string number(std::uint64_t value) {
        std::string out;
        for (;; --value) {
            const char low = static_cast<char>(value & 0x7F);
            value >>= 7;
            if (value == 0)
                return out + static_cast<char>(low | 0x80);
            out += low;
        }
    }

    static std::string le32(std::uint32_t value) {
        return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                static_cast<char>(value >> 24)};
    }

    BpsWriter(std::uint64_t source_size, std::uint64_t target_size, const std::string& metadata = "")
        : body("BPS1" + number(source_size) + number(target_size) + number(metadata.size()) + metadata) {}

    BpsWriter& source_read(std::uint64_t length) { return action(0, length); }
    BpsWriter& target_read(const std::string& bytes) {
        action(1, bytes.size());
        body += bytes;
        return *this;
    }
    BpsWriter& source_copy(std::int64_t distance, std::uint64_t length) { return action(2, length).signed_number(distance); }
    BpsWriter& target_copy(std::int64_t distance, std::uint64_t length) { return action(3, length).signed_number(distance); }
    BpsWriter& raw(const std::string& bytes) {
        body += bytes;
        return *this;
    }

    // The patch with the checksums of this source and target, and of itself.
    std::string finish(const std::string& source, const std::string& target) const {
        return finish(crc32(source), crc32(target));
    }
    std::string finish(std::uint32_t source_crc, std::uint32_t target_crc) const {
        const std::string patch = body + le32(source_crc) + le32(target_crc);
        return patch + le32(crc32(patch));
    }

    // One literal run of the whole target.
    static std::string whole_target(const std::string& source, const std::string& target) {
        BpsWriter writer(source.size(), target.size());
        if (!target.empty())
            writer.target_read(target);
        return writer.finish(source, target);
    }

private:
    BpsWriter& action(unsigned kind, std::uint64_t length) {
        body += number((length - 1) << 2 | kind);
        return *this;
    }
    BpsWriter& signed_number(std::int64_t distance) {
        const std::uint64_t magnitude = distance < 0 ? 0 - static_cast<std::uint64_t>(distance) : static_cast<std::uint64_t>(distance);
        body += number(magnitude << 1 | (distance < 0 ? 1 : 0));
        return *this;
    }

    std::string body;
};
