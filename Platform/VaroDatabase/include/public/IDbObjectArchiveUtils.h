#pragma once

#include "ClassId.h"
#include "IDbObject.h"
#include "NdbSharedBytes.h"
#include "OwnerPtr.h"
#include "VaroDatabaseExport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varo
{
    class ElementId;
    class IElement;

    /// How a loader turns a stored element id back into an element (IElement* properties). Without
    /// one, such properties load as null.
    class VARO_DATABASE_API INdbElementResolver
    {
    public:
        virtual ~INdbElementResolver();
        /// The element that id names, or null when there is none (the property then loads as null).
        virtual IElement* ResolveElement(const ElementId& id) const = 0;
    };

    /// How a store turns an IElement* into its id; installed once by the document model.
    class VARO_DATABASE_API INdbElementIdProvider
    {
    public:
        virtual ~INdbElementIdProvider();
        /// The element id.
        virtual ElementId GetElementId(const IElement* pElement) const = 0;
    };

    /// What a loader accepts. Stored bytes come from another process, so every limit is checked
    /// before the memory it guards is allocated; a stream over a limit is refused with an error
    /// naming the limit and the byte offset.
    struct NdbLoadLimits
    {
        /// Blocks (objects, owning pointers, containers) nest at most this deep; the root object
        /// is depth 1. Parsing, upgrading, extracting and destroying objects each recurse once per
        /// level, so a stream of nested blocks must not be able to run a thread out of stack; the
        /// deepest record this code base stores nests about a dozen levels.
        uint32_t maxNestingDepth = 64;
        /// At most this many memory-model nodes per load. A node costs up to ~200 bytes and can
        /// come from as few as 12 input bytes; the cap bounds the model's memory (about 1.5 GiB)
        /// whatever the input size.
        uint64_t maxNodeCount = uint64_t(1) << 23;
        /// Inputs longer than this are refused before they are looked at. Message data carries
        /// at most 2 GiB (a 32-bit size); 1 GiB is far above any real payload.
        uint64_t maxInputBytes = uint64_t(1) << 30;
        /// Everything a load allocates (the memory model, the class dictionary, the objects it
        /// makes counted in their classes' sizes, their texts and container elements) may take at
        /// most this many bytes per input byte, plus objectBytesAllowance. An object block is 6
        /// bytes but the object it makes can be a kilobyte, a 2-byte id block makes a node of
        /// about sixty and a place in its container's child list, a text decodes to two or four
        /// bytes per byte: without one budget a stream of small blocks would multiply memory. The
        /// default leaves room for a container of nothing but small ids.
        uint32_t maxObjectBytesPerInputByte = 48;
        /// The object bytes allowance.
        uint64_t objectBytesAllowance = uint64_t(1) << 20;
        /// The class dictionary names only the classes of the objects in the stream; the records
        /// of this code base use a few dozen classes of at most about fifty properties with
        /// names of a few dozen characters. These limits keep one dictionary entry (and every
        /// error that names a class) small whatever the stream claims.
        uint32_t maxDictionaryClasses = 4096;
        /// The ax class properties.
        uint32_t maxClassProperties = 1024;
        /// UTF-8 bytes of one class or property name.
        uint32_t maxNameBytes = 1024;
    };

    /// Which way a load reads the blocks (docs/format.md, Loading). A stream loads to the same
    /// object, or fails with the same error, either way; tests and the fuzzer compare the two.
    enum class NdbLoadPath
    {
        /// Straight into objects when the class dictionary allows it, through the memory model
        /// otherwise and whenever the one-pass read gives up.
        Fastest,
        /// Always through the memory model.
        MemoryModel,
        /// Only straight into objects: fails with "the one-pass load does not read this stream"
        /// where the fastest path would fall back.
        OnePassOnly,
    };

    /// How LoadDbObject reads bytes; the defaults are what every host wants.
    struct NdbLoadOptions
    {
        /// Resolves IElement* properties; null loads them as null. Not owned.
        const INdbElementResolver* pResolver = nullptr;
        /// The limits a load keeps to (sizes, nesting, memory).
        NdbLoadLimits limits;
        /// Checks the stream's checksum before anything else. Only tools that look at damaged
        /// bytes on purpose (the fuzzer, the payload inspector) turn it off.
        bool verifyChecksum = true;
        /// Which load path reads the bytes; the default is right for hosts.
        NdbLoadPath path = NdbLoadPath::Fastest;
        /// The block the bytes lie in, shared by their buffer (NdbByteBuffer::Share): the loaded
        /// objects may keep values (such as points) where they lie there rather than copy them,
        /// and then keep the block. Ignored unless it holds all the bytes.
        NdbSharedBytes sharedSource;
    };

    /// How objects of one class are stored, for tests and tools that need the bytes an older
    /// build wrote: objects of classId are stored under storedClassId (empty: their own id), at
    /// version (0: the class's current version), without the omitted properties.
    struct NdbStoredClassOverride
    {
        /// The class id.
        ClassId classId;
        /// The stored class id.
        ClassId storedClassId;
        /// The version.
        uint32_t version = 0;
        /// The omitted properties.
        std::vector<std::wstring> omittedProperties;
    };

    /// How StoreDbObject writes objects; the defaults are what every host wants.
    struct NdbStoreOptions
    {
        /// The class overrides.
        std::vector<NdbStoredClassOverride> classOverrides;
    };

    /// A growable byte buffer for stored bytes. Unlike std::vector<char>, making room does not zero
    /// the bytes that are about to be written, and a large buffer grows without a copy where the
    /// C library can move pages. Moves, never copies.
    ///
    /// Share hands out counted references to the buffer's block, so that objects loaded from it
    /// can keep their values in place (NdbLoadOptions::sharedSource); the block is then given up
    /// with the last of the buffer and those references. A shared buffer's bytes must not be
    /// written: Unshare first takes the block back, or moves the bytes to a block of the buffer's
    /// own when references are still out. Reserve, Resize and ShrinkToFit do that themselves.
    ///
    /// The process keeps the block of the last large buffer given up (kRecycledMinBytes to
    /// kRecycledMaxBytes, the largest input a load accepts by default) and hands it to the next
    /// empty buffer that needs about as much room. A host sends and receives payloads of similar
    /// size one after another; a fresh block of tens of megabytes costs the system more to map and
    /// zero than storing the payload costs. Only one block is kept, and the next large buffer given
    /// up takes its place; ReleaseRecycledBlock gives it back at once.
    class VARO_DATABASE_API NdbByteBuffer
    {
    public:
        NdbByteBuffer() noexcept = default;
        ~NdbByteBuffer();
        /// Takes over the content of the other object.
        NdbByteBuffer(NdbByteBuffer&& other) noexcept;
        /// Takes over the content of the other object.
        NdbByteBuffer& operator=(NdbByteBuffer&& other) noexcept;
        NdbByteBuffer(const NdbByteBuffer&) = delete;
        NdbByteBuffer& operator=(const NdbByteBuffer&) = delete;

        /// The first byte (null while nothing is allocated).
        char* Data() { return m_pData; }
        /// \overload
        const char* Data() const { return m_pData; }
        /// The number of bytes in use.
        size_t Size() const { return m_size; }
        /// The number of bytes allocated.
        size_t Capacity() const { return m_capacity; }
        /// Room for capacity bytes, the content kept; false (nothing changed) when memory runs out.
        bool Reserve(size_t capacity);
        /// Makes the buffer size bytes long, keeping its first bytes; bytes it gains are zero when
        /// zeroNew, otherwise unset (for a caller that writes them at once). False (nothing
        /// changed) when memory runs out.
        bool Resize(size_t size, bool zeroNew);
        /// Gives back the room beyond Size() (kept when the C library cannot shrink the block).
        void ShrinkToFit();
        /// Exchanges the content of the two buffers; never allocates.
        void Swap(NdbByteBuffer& other) noexcept;

        /// A reference to the buffer's block; empty when the buffer has none or no memory is left
        /// to count references in.
        NdbSharedBytes Share() noexcept;
        /// Whether the buffer's block is shared with loaded objects (Share).
        bool IsShared() const noexcept { return static_cast<bool>(m_share); }
        /// Makes the block the buffer's own again (see above). False, the buffer still shared,
        /// when memory runs out.
        bool Unshare() noexcept;

        /// The smallest block the buffer keeps for reuse.
        static constexpr size_t kRecycledMinBytes = size_t(1) << 20;
        /// The largest block the buffer keeps for reuse.
        static constexpr size_t kRecycledMaxBytes = size_t(1) << 30;
        /// Gives the kept block back to the C library, for a host that wants its memory now.
        static void ReleaseRecycledBlock() noexcept;

    private:
        /// Frees the block, or keeps it for the next buffer when it is of a recycled size.
        static void GiveUp(char* pData, size_t capacity) noexcept;

        char* m_pData = nullptr;
        size_t m_size = 0;
        size_t m_capacity = 0;
        /// The buffer's own reference to its block while it is shared.
        NdbSharedBytes m_share;
    };

    /// Storing a database object to bytes and loading it back. The byte format is described in
    /// docs/format.md: a stream header, one object block holding the object's properties (and the
    /// objects it owns), and a class dictionary.
    class VARO_DATABASE_API IDbObjectArchiveUtils
    {
    private:
        /// The bodies of the entry points, which turn any allocation failure into a failure.
        static bool StoreObject(const IDbObject* pObject, std::vector<char>& bytes, std::wstring& error,
                                const NdbStoreOptions& options);
        static OwnerPtr<IDbObject> LoadObject(const char* data, size_t size, bool& ok, std::wstring& error,
                                              const NdbLoadOptions& options);

    public:
        /// True and the object's bytes, or false and the reason (bytes then empty). The object
        /// must be an NdbObjectSchematic with a registered class schema. The stream is written
        /// straight into bytes, over what it held: a vector stored into again and again is not
        /// copied or zeroed again.
        static bool StoreDbObject(const IDbObject* pObject, std::vector<char>& bytes, std::wstring& error);
        /// \overload
        static bool StoreDbObject(const IDbObject* pObject, std::vector<char>& bytes, std::wstring& error,
                                  const NdbStoreOptions& options);
        /// The same into bytes from offset prefix on: bytes is then prefix + stream bytes long, its
        /// first prefix bytes unset, for the caller's own header (message data's type code). On
        /// failure bytes is empty. The stream is written once, straight into bytes.
        static bool StoreDbObject(const IDbObject* pObject, NdbByteBuffer& bytes, size_t prefix, std::wstring& error);
        /// The same into a vector that holds several streams and bytes of the caller's own (a
        /// saved document): the stream is written from offset at on, over the elements there
        /// (which are neither zeroed nor copied), and the vector grows when they are too few but
        /// is never made shorter. True and the stream's length in storedSize; the elements past
        /// at + storedSize are left as they were, for the caller to write over or cut. On failure
        /// false, storedSize 0 and the vector cut to its first at elements (those kept). When at
        /// is past the end, the vector first grows to at elements.
        static bool StoreDbObject(const IDbObject* pObject, std::vector<char>& bytes, size_t at, size_t& storedSize,
                                  std::wstring& error);
        /// The loaded object and ok true, or an empty owner, ok false and the reason (what was
        /// wrong and at which byte offset). Never crashes, hangs or over-allocates on malformed
        /// input; a malformed stream raises no assertion. Everything a load allocates stays
        /// within NdbLoadLimits' budget; running out of memory is a refused load, never an
        /// exception. Store likewise.
        static OwnerPtr<IDbObject> LoadDbObject(const std::vector<char>& bytes, bool& ok, std::wstring& error);
        /// \overload
        static OwnerPtr<IDbObject> LoadDbObject(const char* data, size_t size, bool& ok, std::wstring& error,
                                                const INdbElementResolver* pResolver = nullptr);
        /// \overload
        static OwnerPtr<IDbObject> LoadDbObject(const char* data, size_t size, bool& ok, std::wstring& error,
                                                const NdbLoadOptions& options);

        /// Recomputes the checksum of stored bytes after a tool edited them; false when the bytes
        /// do not start with a stream header.
        static bool SealStoredBytes(char* data, size_t size);
        /// Copies size bytes from source to target (which must not overlap, and source must not
        /// change meanwhile) and checks, in the same pass, whether the copy is stored bytes whose
        /// checksum holds. A load of a copy that passed can leave the checksum out
        /// (NdbLoadOptions::verifyChecksum); every other check still runs. False for anything
        /// else (too short, another magic, a checksum that does not hold); the bytes are copied
        /// all the same.
        static bool CopyStoredBytes(char* target, const char* source, size_t size);

        /// Installed by the document model; returns the one it replaces. Not owned.
        static const INdbElementIdProvider* SetElementIdProvider(const INdbElementIdProvider* pProvider);
        /// The element id provider.
        static const INdbElementIdProvider* GetElementIdProvider();
    };
} // namespace varo
