#pragma once
// Constants of the stored format (docs/format.md). Private to the storage engine.

#include <cstdint>

namespace varo
{
    namespace format
    {
        // "VRDB": the first four bytes of every stored stream.
        constexpr char kMagic[4] = {'V', 'R', 'D', 'B'};
        // The layout this code writes and reads; a stream of another version is refused.
        constexpr uint32_t kVersion = 1;
        // Magic, format version, dictionary offset (u64), checksum (u64).
        constexpr uint32_t kStreamHeaderSize = 24;
        constexpr uint32_t kDictionaryOffsetAt = 8;
        constexpr uint32_t kChecksumAt = 16;
        // Block header: attributes (u32) and body length (u64).
        constexpr uint32_t kBlockHeaderSize = 12;
        // Start of an object block's body: class dictionary index (u32), schema version (u32).
        constexpr uint32_t kObjectPrefixSize = 8;
        // Container header: version (u8), element count (u64), container kind (u8).
        constexpr uint32_t kContainerHeaderSize = 10;
        constexpr uint8_t kContainerVersion = 1;
        // Dictionary entry: class id (16), version (u32), name length (u32), property count (u32).
        constexpr uint32_t kMinClassEntrySize = 28;
        // Dictionary property: kind (u8), name length (u32).
        constexpr uint32_t kMinPropertyEntrySize = 5;
        // The element id a raw pointer block holds for null (also the empty owning pointer).
        constexpr int64_t kNullElementId = -1;
    } // namespace format
} // namespace varo
