#include "ZtCommunicationProtocolData.h"

#include "DevServiceMacros.h"
#include "ICommunicationProtocolData.h"
#include "IDbObjectArchiveUtils.h"
#include "IIODevice.h"
#include "IIOStream.h"
#include "NdbObject.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace varo
{
    // The one implementation of the data part. Writes go through a device over the whole
    // buffer; reads through a device over the payload alone (the first DataSize bytes), so that
    // nothing a received payload says can make a read go past it. A failed write leaves the
    // earlier payload and DataSize as they were. An object is stored once, straight into a
    // buffer with room for the type code, which becomes the data object's buffer when its block
    // can hold the buffer's length; a stored object is loaded from the buffer where it lies.
    //
    // A received object payload's buffer is shared with the objects loaded from it, which keep
    // their points where they lie in it (a writer places them 8-byte aligned from the payload's
    // start) and keep the buffer while they live; the next write moves the data object to a
    // buffer of its own if they still do.
    class CommunicationProtocolData final : public ICommunicationProtocolData
    {
    public:
        explicit CommunicationProtocolData(CommunicationIOMode mode) : m_mode(mode) {}

        const char* GetData() const override { return m_buffer.Size() == 0 ? nullptr : m_buffer.Data(); }
        uint32_t GetDataSize() const override { return m_dataSize; }
        int32_t GetDataType() const override;
        // Each entry point turns an allocation failure into its failure result, with a debug
        // warning, and keeps the earlier payload: no exception reaches the host.
        std::wstring GetDataAsString() const override;
        OwnerPtr<NdbObject> GetDataAsNdbObject() const override;
        bool SetData(const NdbObject* pObject) override;
        bool SetData(const std::wstring& text) override;
        bool SetRawData(const char* pBytes, int32_t count) override;

    private:
        // Makes the buffer at least size bytes long, and the buffer the data object's own
        // (every write calls it first): in place when no loaded object keeps the buffer,
        // otherwise as a copy under a new device. Growing resets DataSize to 0 and puts a new
        // device of the data object's mode over the whole buffer. A data object of an unknown mode
        // never gets a device: every write of at least one byte is refused. The bytes it gains
        // are zero unless the caller writes all of them at once (written). With pReplacement
        // (size bytes long, no shorter than the buffer), the buffer is replaced by it instead,
        // nothing copied. With share, the
        // buffer is shared for the objects to be loaded from it (m_received) before anything
        // changes, so that running out of memory for that too leaves the data object as it was.
        bool ReAllocate(uint32_t size, bool written = false, NdbByteBuffer* pReplacement = nullptr, bool share = false);
        // A device of the data object's mode over size bytes at pBytes; null for an unknown mode.
        OwnerPtr<IIODevice> MakeDevice(char* pBytes, size_t size) const;
        // A stream over the payload, positioned after the type code when the payload is at least
        // 4 bytes long and its type code is expectedType; null otherwise.
        OwnerPtr<IIOStream> OpenPayload(int32_t expectedType, OwnerPtr<IIODevice>& device) const;

        NdbByteBuffer m_buffer;
        // The buffer's block, shared with the objects loaded from a received object payload.
        NdbSharedBytes m_received;
        OwnerPtr<IIODevice> m_pDevice;
        uint32_t m_dataSize = 0;
        CommunicationIOMode m_mode;
        // The payload is an object whose stored bytes' checksum was found to hold as SetRawData
        // copied them in: its load need not hash them again. Any other write clears it.
        bool m_checkedObject = false;
    };

    namespace
    {
        // A stream over device; empty for a null device. Out of memory throws, for the entry point
        // to report, so that a payload is never left half written.
        OwnerPtr<IIOStream> StreamOver(IIODevice* pDevice)
        {
            OwnerPtr<IIOStream> stream = IIOStream::CreateIOStream(pDevice);
            if (pDevice && !stream)
                throw std::bad_alloc();
            return stream;
        }
    } // namespace

    OwnerPtr<IIODevice> CommunicationProtocolData::MakeDevice(char* pBytes, size_t size) const
    {
        OwnerPtr<IIODevice> device;
        switch (m_mode)
        {
        case CommunicationIOMode::Load:
            device = IIODevice::CreateMemoryIODeviceForLoad(pBytes, size);
            break;
        case CommunicationIOMode::Store:
            device = IIODevice::CreateMemoryIODeviceForStore(pBytes, size);
            break;
        default:
            return device;
        }
        // Out of memory: the entry point reports it and keeps the earlier payload.
        if (!device)
            throw std::bad_alloc();
        return device;
    }

    bool CommunicationProtocolData::ReAllocate(uint32_t size, bool written, NdbByteBuffer* pReplacement, bool share)
    {
        m_received.Reset();
        // A replacement as long as the buffer is taken over as it is: the earlier buffer is
        // given up without being made the data object's own again or copied.
        const bool takeOver = pReplacement && pReplacement->Size() == size && size >= m_buffer.Size();
        if (!takeOver && m_buffer.IsShared())
        {
            const char* pWas = m_buffer.Data();
            if (!m_buffer.Unshare())
                throw std::bad_alloc(); // reported by the entry point
            if (m_buffer.Data() != pWas && m_pDevice)
                m_pDevice = MakeDevice(m_buffer.Data(), m_buffer.Size());
        }
        // Room enough: nothing changes. A data object of an unknown mode keeps its buffer without
        // a device; the writers then store nothing.
        if (!takeOver && size <= m_buffer.Size())
        {
            if (share && m_buffer.Size() && !(m_received = m_buffer.Share()))
                throw std::bad_alloc();
            return true;
        }
        // The longer buffer and its device are made first, so that running out of memory
        // leaves the data object as it was. Taking over a replacement copies nothing; otherwise
        // the earlier content is kept and the new bytes are zero unless the caller writes them.
        NdbByteBuffer grown;
        if (takeOver)
            grown.Swap(*pReplacement);
        else if (!grown.Resize(size, false))
            throw std::bad_alloc(); // reported by the entry point, as every allocation failure is
        else
        {
            if (m_buffer.Size())
                std::memcpy(grown.Data(), m_buffer.Data(), m_buffer.Size());
            if (!written)
                std::memset(grown.Data() + m_buffer.Size(), 0, size - m_buffer.Size());
        }
        OwnerPtr<IIODevice> device = MakeDevice(grown.Data(), size);
        NdbSharedBytes received;
        if (share && !(received = grown.Share()))
            throw std::bad_alloc();
        const bool known = m_mode == CommunicationIOMode::Load || m_mode == CommunicationIOMode::Store;
        const std::wstring warning =
            known ? std::wstring() : L"未知类型" + std::to_wstring(static_cast<int32_t>(m_mode));
        m_buffer.Swap(grown);
        m_received = std::move(received);
        m_dataSize = 0;
        m_pDevice = std::move(device);
        if (known)
            return true;
        VARO_DEBUG_WARN(warning);
        return false;
    }

    bool CommunicationProtocolData::SetData(const NdbObject* pObject)
    try
    {
        m_checkedObject = false;
        if (!pObject)
        {
            VARO_DEBUG_WARN(L"pObject为空。");
            return false;
        }
        const IDbObject* pDbObject = QueryObjectAs<IDbObject>(pObject);
        if (!pDbObject)
        {
            VARO_DEBUG_WARN(L"只有IDbObject类型的对象才支持流化。");
            return false;
        }
        // The stored bytes go once into a buffer of their own, after room for the type code.
        NdbByteBuffer staged;
        std::wstring error;
        if (!IDbObjectArchiveUtils::StoreDbObject(pDbObject, staged, 4, error))
        {
            VARO_DEBUG_WARN(L"写对象到缓存中出错：" + error);
            return false;
        }
        if (staged.Size() > std::numeric_limits<uint32_t>::max())
        {
            VARO_DEBUG_WARN(L"分配的缓存不够大。");
            return false;
        }
        const uint32_t bound = static_cast<uint32_t>(staged.Size());
        if (staged.Capacity() >= m_buffer.Size())
        {
            // The staged bytes become the buffer, nothing is copied; a buffer longer than the
            // payload keeps its length (the staged block has room for it, the bytes it gains are
            // zero). The type code (4 bytes, little-endian, as the stream writes it) goes in
            // first, so that nothing is allocated once the earlier payload is given up.
            for (int i = 0; i < 4; ++i)
                staged.Data()[i] = static_cast<char>(static_cast<uint32_t>(kObjectDataType) >> (8 * i));
            if (!staged.Resize(std::max<size_t>(bound, m_buffer.Size()), true))
                throw std::bad_alloc(); // not reached: the block has room
            if (!ReAllocate(static_cast<uint32_t>(staged.Size()), true, &staged) || !m_pDevice)
                return false;
            if (!m_pDevice->Seek(bound))
            {
                VARO_DEBUG_WARN(L"分配的缓存不够大。");
                return false;
            }
        }
        else
        {
            // The staged block is shorter than the buffer (a much smaller payload after a large
            // one): the bytes are copied into the buffer, made the data object's own first.
            if (!ReAllocate(bound) || !m_pDevice)
                return false;
            OwnerPtr<IIOStream> stream = StreamOver(m_pDevice.get());
            const bool written = m_pDevice->Seek(0) && stream && stream->WriteInt32(kObjectDataType) &&
                                 stream->WriteBytes(staged.Data() + 4, bound - 4u);
            if (!written || m_pDevice->GetPosition() > bound)
            {
                VARO_DEBUG_WARN(L"分配的缓存不够大。");
                return false;
            }
        }
        m_dataSize = static_cast<uint32_t>(m_pDevice->GetPosition());
        return true;
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return false;
    }


    bool CommunicationProtocolData::SetData(const std::wstring& text)
    try
    {
        m_checkedObject = false;
        uint32_t bound = 0;
        if (!ComputeTextPayloadBound(text.size(), bound))
        {
            VARO_DEBUG_WARN(L"分配的缓存不够大。");
            return false;
        }
        // The payload is streamed into a scratch buffer of the bound first, so that a text the
        // stream refuses leaves the earlier payload untouched.
        std::vector<char> staged(bound);
        OwnerPtr<IIODevice> stagingDevice = IIODevice::CreateMemoryIODeviceForStore(staged.data(), staged.size());
        OwnerPtr<IIOStream> staging = StreamOver(stagingDevice.get());
        if (!staging || !staging->WriteInt32(kTextDataType) || !staging->WriteWString(text))
        {
            std::string encoded;
            if (staging && !Utf8::FromWide(text.data(), text.size(), encoded))
                VARO_DEBUG_WARN(L"写文本到缓存中出错：" + staging->GetError());
            else
                VARO_DEBUG_WARN(L"分配的缓存不够大。");
            return false;
        }
        const uint64_t size = stagingDevice->GetPosition();
        if (size > bound)
        {
            VARO_DEBUG_WARN(L"分配的缓存不够大。");
            return false;
        }
        if (!ReAllocate(bound) || !m_pDevice)
            return false;
        if (!m_pDevice->Seek(0) || !m_pDevice->Write(staged.data(), size) || m_pDevice->GetPosition() > bound)
        {
            VARO_DEBUG_WARN(L"分配的缓存不够大。");
            return false;
        }
        m_dataSize = static_cast<uint32_t>(m_pDevice->GetPosition());
        return true;
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return false;
    }


    bool CommunicationProtocolData::SetRawData(const char* pBytes, int32_t count)
    try
    {
        m_checkedObject = false;
        if (count < 0 || (!pBytes && count > 0))
        {
            VARO_DEBUG_WARN(L"invalid parameter");
            return false;
        }
        const uint32_t bound = static_cast<uint32_t>(count);
        // Bytes that lie in this data object's own buffer (a host handing back GetData) would be
        // freed by a growing buffer or overlap the write; they are taken out first.
        std::vector<char> own;
        const std::less<const char*> before;
        if (bound > 0 && m_buffer.Size() != 0 && !before(pBytes, m_buffer.Data()) &&
            before(pBytes, m_buffer.Data() + m_buffer.Size()))
        {
            const size_t available = static_cast<size_t>(m_buffer.Data() + m_buffer.Size() - pBytes);
            if (bound > available)
            {
                VARO_DEBUG_WARN(L"invalid parameter");
                return false;
            }
            own.assign(pBytes, pBytes + bound);
            pBytes = own.data();
        }
        // An object's stored bytes are copied and their checksum checked in one pass (the
        // buffer holds at least bound bytes), into a buffer shared with what is loaded from it;
        // anything else goes through the device.
        int32_t type = 0;
        if (bound > 4)
            for (int i = 0; i < 4; ++i)
                type |= static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(pBytes[i])) << (8 * i));
        // Every byte the buffer gains is written at once.
        if (!ReAllocate(bound, true, nullptr, type == kObjectDataType))
            return false;
        if (!m_pDevice)
        {
            // No device: only the empty payload can be "stored" (a data object without a buffer
            // yet, or of an unknown mode).
            if (bound > 0)
                return false;
            m_dataSize = 0;
            return true;
        }
        if (type == kObjectDataType && m_pDevice->Seek(0) && m_pDevice->Write(pBytes, 4))
        {
            const bool checked = IDbObjectArchiveUtils::CopyStoredBytes(m_buffer.Data() + 4, pBytes + 4, bound - 4u);
            if (!m_pDevice->Seek(bound))
            {
                VARO_DEBUG_WARN(L"分配的缓存不够大。");
                return false;
            }
            m_checkedObject = checked;
        }
        else if (!m_pDevice->Seek(0) || !m_pDevice->Write(pBytes, bound) || m_pDevice->GetPosition() > bound)
        {
            VARO_DEBUG_WARN(L"分配的缓存不够大。");
            return false;
        }
        m_dataSize = static_cast<uint32_t>(m_pDevice->GetPosition());
        return true;
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return false;
    }


    OwnerPtr<IIOStream> CommunicationProtocolData::OpenPayload(int32_t expectedType, OwnerPtr<IIODevice>& device) const
    {
        if (m_dataSize < 4)
            return OwnerPtr<IIOStream>();
        // A load device never writes; the buffer itself is not const.
        device = IIODevice::CreateMemoryIODeviceForLoad(const_cast<char*>(m_buffer.Data()), m_dataSize);
        OwnerPtr<IIOStream> stream = StreamOver(device.get());
        int32_t type = 0;
        if (!stream || !stream->ReadInt32(type) || type != expectedType)
            return OwnerPtr<IIOStream>();
        return stream;
    }

    int32_t CommunicationProtocolData::GetDataType() const
    try
    {
        if (m_dataSize < 4)
            return 0;
        OwnerPtr<IIODevice> device =
            IIODevice::CreateMemoryIODeviceForLoad(const_cast<char*>(m_buffer.Data()), m_dataSize);
        OwnerPtr<IIOStream> stream = StreamOver(device.get());
        int32_t type = 0;
        if (!stream || !stream->ReadInt32(type))
            return 0;
        return type;
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return 0;
    }


    std::wstring CommunicationProtocolData::GetDataAsString() const
    try
    {
        OwnerPtr<IIODevice> device;
        OwnerPtr<IIOStream> stream = OpenPayload(kTextDataType, device);
        std::wstring text;
        if (!stream || !stream->ReadWString(text))
            return std::wstring();
        return text;
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return std::wstring();
    }


    OwnerPtr<NdbObject> CommunicationProtocolData::GetDataAsNdbObject() const
    try
    {
        OwnerPtr<IIODevice> device;
        OwnerPtr<IIOStream> stream = OpenPayload(kObjectDataType, device);
        if (!stream)
            return OwnerPtr<NdbObject>();
        // The stored object is loaded where it lies, after the type code: the loader reads only
        // the payload's bytes and copies none of them.
        const uint64_t start = device->GetPosition();
        bool ok = false;
        std::wstring error;
        NdbLoadOptions options;
        options.verifyChecksum = !m_checkedObject;
        options.sharedSource = m_received;
        OwnerPtr<IDbObject> loaded = IDbObjectArchiveUtils::LoadDbObject(
            m_buffer.Data() + start, static_cast<size_t>(m_dataSize - start), ok, error, options);
        if (!ok || !loaded)
        {
            VARO_DEBUG_WARN(L"DbObject反序列化失败：" + error);
            return OwnerPtr<NdbObject>();
        }
        OwnerPtr<NdbObject> object = TransferOwnershipCast<NdbObject>(loaded);
        if (!object)
        {
            VARO_DEBUG_WARN(L"反序列化的对象只支持NdbObject类型");
            return OwnerPtr<NdbObject>();
        }
        return object;
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return OwnerPtr<NdbObject>();
    }


    ICommunicationProtocolData::~ICommunicationProtocolData() = default;

    OwnerPtr<ICommunicationProtocolData> ICommunicationProtocolData::Create(CommunicationIOMode mode)
    try
    {
        return OwnerPtr<ICommunicationProtocolData>(new CommunicationProtocolData(mode));
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return OwnerPtr<ICommunicationProtocolData>();
    }
}
