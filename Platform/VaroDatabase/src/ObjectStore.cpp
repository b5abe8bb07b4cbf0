// Storing an object to bytes and loading it back: IDbObjectArchiveUtils.
//
// A load reads a stream whose class dictionary describes every class as this code declares it
// straight into objects (NdbOnePassLoad). Any other stream, and any the one-pass read gives up
// on, takes three passes, each on its own: the bytes are parsed into a memory model
// (StreamParser), object nodes stored at older schema versions are upgraded on the model
// (SchemaUpgrader), and the root object is made through its class's creator and filled from the
// model (NdbObjectArchiveHelper). The model and its nodes refer to the input bytes and are freed
// before the load returns.

#include "IDbObjectArchiveUtils.h"

#include "DbObjectArchive.h"
#include "DbObjectArchiveByteOrder.h"
#include "DbObjectArchiveChecksum.h"
#include "DbObjectArchiveFormat.h"
#include "NdbClassSchema.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "NdbObject.h"
#include "NdbObjectArchiveHelper.h"
#include "NdbObjectMemoryModel.h"
#include "OnePassLoad.h"
#include "SchemaUpgrade.h"
#include "StreamParser.h"
#include "Utf8.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace varo
{
    INdbElementResolver::~INdbElementResolver() = default;
    INdbElementIdProvider::~INdbElementIdProvider() = default;

    namespace
    {
        std::atomic<const INdbElementIdProvider*> g_pElementIdProvider{nullptr};

        OwnerPtr<IDbObject> LoadFailed(bool& ok, std::wstring& error, const std::wstring& reason)
        {
            ok = false;
            error = reason;
            return OwnerPtr<IDbObject>();
        }

        // The error of an entry point whose allocation failed. Setting it may itself fail when
        // memory is that short; the text is then left empty, and the result still says false.
        void SetOutOfMemory(std::wstring& error, const wchar_t* what) noexcept
        {
            try
            {
                error.clear();
                error = what;
            }
            catch (...)
            {
                error.clear();
            }
        }
    } // namespace

    const INdbElementIdProvider* IDbObjectArchiveUtils::SetElementIdProvider(const INdbElementIdProvider* pProvider)
    {
        return g_pElementIdProvider.exchange(pProvider);
    }

    const INdbElementIdProvider* IDbObjectArchiveUtils::GetElementIdProvider()
    {
        return g_pElementIdProvider.load();
    }

    bool IDbObjectArchiveUtils::StoreDbObject(const IDbObject* pObject, std::vector<char>& bytes, std::wstring& error)
    {
        return StoreDbObject(pObject, bytes, error, NdbStoreOptions());
    }

    namespace
    {
        // The size of the last stream this thread stored. A host sends payloads of similar size
        // one after another; starting the buffer at that size saves its growth, which for large
        // streams costs more than writing them (moving hundreds of megabytes of pages). A buffer
        // that came out much longer than its stream is shrunk, so a large hint never leaves a
        // small stream holding memory; room never written is never touched.
        thread_local uint64_t t_lastStoredSize = 0;

        // What a store writes into: a byte buffer, whose room is its capacity, or a vector, whose
        // room is the elements it holds (written over rather than zeroed or copied again).
        char* DataOf(NdbByteBuffer& bytes)
        {
            return bytes.Data();
        }
        char* DataOf(std::vector<char>& bytes)
        {
            return bytes.data();
        }
        void Empty(NdbByteBuffer& bytes)
        {
            bytes.Resize(0, false);
        }
        void Empty(std::vector<char>& bytes)
        {
            bytes.clear();
        }
        // Room for size bytes before the store starts (a hint: a store grows past it); true when
        // the room was made now rather than found.
        bool PrepareRoom(NdbByteBuffer& bytes, size_t size)
        {
            bytes.Resize(0, false);
            if (size <= bytes.Capacity())
                return false;
            bytes.Reserve(size);
            return true;
        }
        // A vector's room is only reserved, never zeroed: the store zeroes what it grows into
        // as it goes, so a hint far larger than the stream costs no writes.
        bool PrepareRoom(std::vector<char>& bytes, size_t size)
        {
            if (size <= bytes.capacity())
                return false;
            try
            {
                bytes.reserve(size);
            }
            catch (...)
            {
                // Only a hint: the store grows as it needs.
            }
            return true;
        }
        // A buffer that came out much longer than its stream is shrunk, so a large hint never
        // leaves a small stream holding memory. A vector is shrunk only where the store made
        // its room; one that had it keeps it, as it always has.
        void Trim(NdbByteBuffer& bytes, bool)
        {
            if (bytes.Capacity() > 2 * bytes.Size() + 64 * 1024)
                bytes.ShrinkToFit();
        }
        void Trim(std::vector<char>& bytes, bool madeRoom)
        {
            if (madeRoom && bytes.capacity() > 2 * bytes.size() + 64 * 1024)
                bytes.shrink_to_fit();
        }

        // A failed store empties bytes; one into a vector's room keeps what lies before the stream.
        void Empty(std::vector<char>& bytes, size_t prefix, bool keepLength)
        {
            if (!keepLength)
                Empty(bytes);
            else if (bytes.size() > prefix)
                bytes.resize(prefix);
        }
        void Empty(NdbByteBuffer& bytes, size_t, bool)
        {
            Empty(bytes);
        }

        // The one store: the stream goes straight into bytes from prefix on. With pStoredSize, into
        // a vector whose elements from prefix on are the caller's room: it is not made shorter, no
        // room is prepared or trimmed for it, and the stream's length goes to *pStoredSize.
        template <class Bytes>
        bool StoreInto(const IDbObject* pObject, Bytes& bytes, size_t prefix, std::wstring& error,
                       const NdbStoreOptions& options, size_t* pStoredSize = nullptr)
        {
            error.clear();
            const bool keepLength = pStoredSize != nullptr;
            if (pStoredSize)
                *pStoredSize = 0;
            if (!pObject)
            {
                Empty(bytes, prefix, keepLength);
                error = L"no object to store";
                return false;
            }
            const NdbObject* pNdbObject = QueryObjectAs<NdbObject>(pObject);
            const NdbObjectSchematic* pSchematic = pNdbObject ? QueryObjectAs<NdbObjectSchematic>(pNdbObject) : nullptr;
            if (!pSchematic)
            {
                Empty(bytes, prefix, keepLength);
                error = L"an object of type " + Utf8::Widen(pObject->ObjectKind()) +
                        L" is not a schematic database object and cannot be stored";
                return false;
            }

            const uint64_t hint = std::min(t_lastStoredSize, NdbLoadLimits().maxInputBytes);
            const bool madeRoom = !keepLength && PrepareRoom(bytes, static_cast<size_t>(prefix + hint));
            DbObjectArchive archive(&bytes, &options, NdbLoadLimits().maxNestingDepth, prefix);
            if (keepLength)
                archive.StoreAmongOtherBytes();
            if (char* pHeader = archive.Extend(format::kStreamHeaderSize))
            {
                std::memcpy(pHeader, format::kMagic, 4);
                StoreLE32(pHeader + 4, format::kVersion);
                StoreLE64(pHeader + format::kDictionaryOffsetAt, 0);
                StoreLE64(pHeader + format::kChecksumAt, 0);
            }
            archive.HashChunksFrom(prefix + format::kStreamHeaderSize);
            archive.WriteObjectBlock(*pSchematic);
            const uint64_t dictionaryOffset = archive.GetSize() - prefix;
            archive.WriteDictionary();
            if (!archive.IsOk())
            {
                error = archive.GetError();
                archive.Finish();
                Empty(bytes, prefix, keepLength);
                return false;
            }
            const uint64_t checksum = archive.WrittenChecksum();
            const uint64_t storedSize = archive.GetSize() - prefix;
            archive.Finish();
            if (pStoredSize)
                *pStoredSize = static_cast<size_t>(storedSize);
            else
            {
                t_lastStoredSize = storedSize;
                Trim(bytes, madeRoom);
            }
            StoreLE64(DataOf(bytes) + prefix + format::kDictionaryOffsetAt, dictionaryOffset);
            StoreLE64(DataOf(bytes) + prefix + format::kChecksumAt, checksum);
            return true;
        }
    } // namespace

    bool IDbObjectArchiveUtils::StoreDbObject(const IDbObject* pObject, std::vector<char>& bytes, std::wstring& error,
                                              const NdbStoreOptions& options)
    {
        // Allocation failures anywhere in the writer or the objects' serialisers become a failed
        // store: no exception leaves the database.
        try
        {
            return StoreObject(pObject, bytes, error, options);
        }
        catch (...)
        {
            std::vector<char>().swap(bytes);
            SetOutOfMemory(error, L"out of memory while storing the object");
            return false;
        }
    }

    bool IDbObjectArchiveUtils::StoreObject(const IDbObject* pObject, std::vector<char>& bytes, std::wstring& error,
                                            const NdbStoreOptions& options)
    {
        return StoreInto(pObject, bytes, 0, error, options);
    }

    bool IDbObjectArchiveUtils::StoreDbObject(const IDbObject* pObject, std::vector<char>& bytes, size_t at,
                                              size_t& storedSize, std::wstring& error)
    {
        try
        {
            return StoreInto(pObject, bytes, at, error, NdbStoreOptions(), &storedSize);
        }
        catch (...)
        {
            storedSize = 0;
            if (bytes.size() > at)
                bytes.resize(at);
            SetOutOfMemory(error, L"out of memory while storing the object");
            return false;
        }
    }

    bool IDbObjectArchiveUtils::StoreDbObject(const IDbObject* pObject, NdbByteBuffer& bytes, size_t prefix,
                                              std::wstring& error)
    {
        try
        {
            return StoreInto(pObject, bytes, prefix, error, NdbStoreOptions());
        }
        catch (...)
        {
            bytes.Resize(0, false);
            SetOutOfMemory(error, L"out of memory while storing the object");
            return false;
        }
    }

    bool IDbObjectArchiveUtils::SealStoredBytes(char* data, size_t size)
    {
        if (!data || size < format::kStreamHeaderSize || std::memcmp(data, format::kMagic, 4) != 0)
            return false;
        try
        {
            StoreLE64(data + format::kChecksumAt,
                      StreamChecksum(data + format::kStreamHeaderSize, size - format::kStreamHeaderSize));
            return true;
        }
        catch (...)
        {
            return false; // no room for the hash's state
        }
    }

    bool IDbObjectArchiveUtils::CopyStoredBytes(char* target, const char* source, size_t size)
    {
        if (size == 0)
            return false;
        if (size < format::kStreamHeaderSize || std::memcmp(source, format::kMagic, 4) != 0)
        {
            std::memcpy(target, source, size);
            return false;
        }
        // Each stretch is hashed right after it is copied, from the source, which is still in
        // the cache; the caller holds its bytes still meanwhile. The copy is a plain one: stores
        // that bypass the cache took longer here, and left the load to read every block header
        // from memory. So did copying the stretches back to front (to leave the front, which a
        // load reads first, in the cache), hashing each stripe as it is copied, smaller
        // stretches, and fetching the next stretch's source while one is hashed.
        constexpr size_t kStretch = 64 * 1024;
        try
        {
            StreamChecksumState checksum;
            std::memcpy(target, source, format::kStreamHeaderSize);
            for (size_t at = format::kStreamHeaderSize; at < size; at += kStretch)
            {
                const size_t length = std::min(kStretch, size - at);
                std::memcpy(target + at, source + at, length);
                checksum.Update(source + at, length);
            }
            return checksum.Digest() == LoadLE64(target + format::kChecksumAt);
        }
        catch (...)
        {
            // No room for the hash's state: a plain copy, checked when it is loaded.
            std::memcpy(target, source, size);
            return false;
        }
    }

    namespace
    {
        // The one-pass read of bytes the caller keeps. Its objects keep their values (such as
        // points) in place when they may share the buffer the bytes lie in; bytes the caller
        // keeps cannot be shared, so a large stream is first copied into a buffer of the load's
        // own (the process's recycled block; the checksum checked in the same pass) that the
        // objects then share, as the message data's load does. One copy into a block that is
        // already mapped costs less than copying the values into fresh blocks of their own,
        // whose pages the system maps and zeroes again on every load.
        OwnerPtr<NdbObject> LoadOnePass(const char* data, size_t size, const StreamParser& head,
                                        const NdbLoadOptions& options)
        {
            if (options.sharedSource || size < NdbByteBuffer::kRecycledMinBytes)
                return NdbOnePassLoad::Load(data, size, head, options);
            NdbByteBuffer copy;
            if (!copy.Resize(size, false))
                return NdbOnePassLoad::Load(data, size, head, options);
            const bool checked = IDbObjectArchiveUtils::CopyStoredBytes(copy.Data(), data, size);
            NdbLoadOptions shared = options;
            shared.sharedSource = copy.Share();
            if (!shared.sharedSource)
                return NdbOnePassLoad::Load(data, size, head, options);
            shared.verifyChecksum = options.verifyChecksum && !checked;
            return NdbOnePassLoad::Load(copy.Data(), size, head, shared);
        }
    } // namespace

    OwnerPtr<IDbObject> IDbObjectArchiveUtils::LoadDbObject(const std::vector<char>& bytes, bool& ok,
                                                            std::wstring& error)
    {
        return LoadDbObject(bytes.data(), bytes.size(), ok, error, NdbLoadOptions());
    }

    OwnerPtr<IDbObject> IDbObjectArchiveUtils::LoadDbObject(const char* data, size_t size, bool& ok,
                                                            std::wstring& error, const INdbElementResolver* pResolver)
    {
        NdbLoadOptions options;
        options.pResolver = pResolver;
        return LoadDbObject(data, size, ok, error, options);
    }

    OwnerPtr<IDbObject> IDbObjectArchiveUtils::LoadDbObject(const char* data, size_t size, bool& ok,
                                                            std::wstring& error, const NdbLoadOptions& options)
    {
        // Allocation failures anywhere in the load (the model, the objects' creators and
        // readers) become a refused load; whatever was made is freed on the way out.
        try
        {
            return LoadObject(data, size, ok, error, options);
        }
        catch (...)
        {
            ok = false;
            SetOutOfMemory(error, L"out of memory while loading the object");
            return OwnerPtr<IDbObject>();
        }
    }

    OwnerPtr<IDbObject> IDbObjectArchiveUtils::LoadObject(const char* data, size_t size, bool& ok, std::wstring& error,
                                                          const NdbLoadOptions& options)
    {
        ok = false;
        error.clear();
        if (!data && size)
            return LoadFailed(ok, error, L"no bytes to load");

        const bool verifyChecksum = options.verifyChecksum;
        if (options.path != NdbLoadPath::MemoryModel)
        {
            // The header and dictionary decide whether the blocks can be read straight into
            // objects. The one-pass read checks the checksum as it goes; a fault of the header
            // or dictionary is reported by the memory model's load, which checks the checksum
            // first.
            NdbObjectMemoryModel unused;
            StreamParser head(data, size, unused, options.limits);
            std::wstring headError;
            OwnerPtr<NdbObject> object;
            if (head.ParseHeaderAndDictionaryOnly(false, headError))
                object = LoadOnePass(data, size, head, options);
            if (object)
            {
                OwnerPtr<IDbObject> result = TransferOwnershipCast<IDbObject>(object);
                if (result)
                {
                    ok = true;
                    return result;
                }
            }
            if (options.path == NdbLoadPath::OnePassOnly)
                return LoadFailed(ok, error, L"the one-pass load does not read this stream");
        }

        NdbObjectMemoryModel model;
        StreamParser parser(data, size, model, options.limits);
        NdbObjectMemoryModelGroupNode* pRoot = parser.ParseStream(verifyChecksum, error);
        if (!pRoot)
            return LoadFailed(ok, error, error);

        const uint64_t budget = LoadBudgetFor(options.limits, size);
        if (parser.GetDictionary().needsUpgrade)
        {
            SchemaUpgrader upgrader(model, options.limits);
            const uint64_t charged = parser.GetChargedBytes();
            upgrader.SetModelBudget(charged < budget ? budget - charged : 0);
            std::wstring reason;
            if (!upgrader.Upgrade(pRoot, reason))
                return LoadFailed(ok, error, reason);
        }
        // What the parse charged and the model hold count against the load's budget; the
        // objects' containers charge what they add while they are filled.
        const uint64_t used = parser.GetChargedBytes() + model.GetAllocatedBytes();
        if (used > budget)
            return LoadFailed(ok, error,
                              L"the load would take more than " + std::to_wstring(budget) +
                                  L" bytes of memory, the limit for an input of " + std::to_wstring(size) + L" bytes");

        const NdbClassSchema* pSchema = NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(pRoot->GetClassId());
        const std::wstring className =
            pRoot->GetClassId().AsWString() + (pSchema ? L" (" + pSchema->GetClassName() + L")" : std::wstring());
        OwnerPtr<NdbObject> object = pSchema ? pSchema->CreateObject() : OwnerPtr<NdbObject>();
        NdbObjectSchematic* pSchematic = object ? QueryObjectAs<NdbObjectSchematic>(object.get()) : nullptr;
        if (!pSchematic)
            return LoadFailed(ok, error, L"class " + className + L" cannot make a schematic object to load into");
        if (!QueryObjectAs<IDbObject>(object.get()))
            return LoadFailed(ok, error, L"class " + className + L" is not an IDbObject");
        {
            NdbElementResolverScope resolverScope(options.pResolver);
            NdbLoadBudgetScope budgetScope(budget - used);
            if (!NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pRoot, *pSchematic, false, 0))
                return LoadFailed(ok, error,
                                  L"the object of class " + className + L" could not be filled from the stored bytes");
        }
        OwnerPtr<IDbObject> result = TransferOwnershipCast<IDbObject>(object);
        if (!result)
            return LoadFailed(ok, error, L"class " + className + L" is not an IDbObject");
        ok = true;
        return result;
    }
} // namespace varo
