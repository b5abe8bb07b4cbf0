#include "ZtCommunicationProtocolData.h"

#include "DevServiceMacros.h"
#include "ICommunicationProtocolData.h"
#include "IDbObjectArchiveUtils.h"
#include "IIODevice.h"
#include "IIOStream.h"
#include "NdbObject.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// The report of an allocation failure in an entry point, named after it; the report may itself
// find no memory.
#define ZT_WARN_OUT_OF_MEMORY_()                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        try                                                                                                            \
        {                                                                                                              \
            VARO_DEBUG_WARN(L"内存不足。");                                                                            \
        }                                                                                                              \
        catch (...)                                                                                                    \
        {                                                                                                              \
        }                                                                                                              \
    } while (false)

namespace varo
{
    // The one implementation of the data part. Writes go through a device over the whole
    // buffer; reads through a device over the payload alone (the first DataSize bytes), so that
    // nothing a received payload says can make a read go past it. A failed write leaves the
    // earlier payload and DataSize as they were.
    class CommunicationProtocolData final : public ICommunicationProtocolData
    {
    public:
        explicit CommunicationProtocolData(CommunicationIOMode mode) : m_mode(mode) {}

        const char* GetData() const override { return m_buffer.empty() ? nullptr : m_buffer.data(); }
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

        // Makes the buffer at least size bytes long. Growing it resets DataSize to 0 and puts a
        // new device of the data object's mode over the whole buffer. A data object of an
        // unknown mode never gets a device: every write of at least one byte is refused.
        bool ReAllocate(uint32_t size);
        // A stream over the payload, positioned after the type code when the payload is at least
        // 4 bytes long and its type code is expectedType; null otherwise.
        OwnerPtr<IIOStream> OpenPayload(int32_t expectedType, OwnerPtr<IIODevice>& device) const;

        std::vector<char> m_buffer;
        OwnerPtr<IIODevice> m_pDevice;
        uint32_t m_dataSize = 0;
        CommunicationIOMode m_mode;
    };

    bool CommunicationProtocolData::ReAllocate(uint32_t size)
    {
        // Room enough: nothing changes. A data object of an unknown mode keeps its buffer without
        // a device; the writers then store nothing.
        if (size <= m_buffer.size())
            return true;
        // The longer buffer and its device are made first, so that running out of memory
        // leaves the data object as it was.
        std::vector<char> grown(size);
        std::copy(m_buffer.begin(), m_buffer.end(), grown.begin());
        OwnerPtr<IIODevice> device;
        switch (m_mode)
        {
        case CommunicationIOMode::Load:
            device = IIODevice::CreateMemoryIODeviceForLoad(grown.data(), grown.size());
            break;
        case CommunicationIOMode::Store:
            device = IIODevice::CreateMemoryIODeviceForStore(grown.data(), grown.size());
            break;
        }
        const bool known = m_mode == CommunicationIOMode::Load || m_mode == CommunicationIOMode::Store;
        const std::wstring warning = known ? std::wstring() : L"未知类型" + std::to_wstring(static_cast<int32_t>(m_mode));
        m_buffer.swap(grown);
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
        std::vector<char> bytes;
        std::wstring error;
        if (!IDbObjectArchiveUtils::StoreDbObject(pDbObject, bytes, error))
        {
            VARO_DEBUG_WARN(L"写对象到缓存中出错：" + error);
            return false;
        }
        if (bytes.size() > std::numeric_limits<uint32_t>::max() - 4u)
        {
            VARO_DEBUG_WARN(L"分配的缓存不够大。");
            return false;
        }
        const uint32_t bound = static_cast<uint32_t>(bytes.size()) + 4u;
        if (!ReAllocate(bound) || !m_pDevice)
            return false;
        OwnerPtr<IIOStream> stream = IIOStream::CreateIOStream(m_pDevice.get());
        const bool written = m_pDevice->Seek(0) && stream && stream->WriteInt32(kObjectDataType) &&
                             stream->WriteBytes(bytes.data(), bytes.size());
        if (!written || m_pDevice->GetPosition() > bound)
        {
            VARO_DEBUG_WARN(L"分配的缓存不够大。");
            return false;
        }
        m_dataSize = static_cast<uint32_t>(m_pDevice->GetPosition());
        return true;
    }
    catch (...)
    {
        ZT_WARN_OUT_OF_MEMORY_();
        return false;
    }


    bool CommunicationProtocolData::SetData(const std::wstring& text)
    try
    {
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
        OwnerPtr<IIOStream> staging = IIOStream::CreateIOStream(stagingDevice.get());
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
        ZT_WARN_OUT_OF_MEMORY_();
        return false;
    }


    bool CommunicationProtocolData::SetRawData(const char* pBytes, int32_t count)
    try
    {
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
        if (bound > 0 && !m_buffer.empty() && !before(pBytes, m_buffer.data()) &&
            before(pBytes, m_buffer.data() + m_buffer.size()))
        {
            const size_t available = static_cast<size_t>(m_buffer.data() + m_buffer.size() - pBytes);
            if (bound > available)
            {
                VARO_DEBUG_WARN(L"invalid parameter");
                return false;
            }
            own.assign(pBytes, pBytes + bound);
            pBytes = own.data();
        }
        if (!ReAllocate(bound))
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
        if (!m_pDevice->Seek(0) || !m_pDevice->Write(pBytes, bound) || m_pDevice->GetPosition() > bound)
        {
            VARO_DEBUG_WARN(L"分配的缓存不够大。");
            return false;
        }
        m_dataSize = static_cast<uint32_t>(m_pDevice->GetPosition());
        return true;
    }
    catch (...)
    {
        ZT_WARN_OUT_OF_MEMORY_();
        return false;
    }


    OwnerPtr<IIOStream> CommunicationProtocolData::OpenPayload(int32_t expectedType, OwnerPtr<IIODevice>& device) const
    {
        if (m_dataSize < 4)
            return OwnerPtr<IIOStream>();
        // A load device never writes; the buffer itself is not const.
        device = IIODevice::CreateMemoryIODeviceForLoad(const_cast<char*>(m_buffer.data()), m_dataSize);
        OwnerPtr<IIOStream> stream = IIOStream::CreateIOStream(device.get());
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
            IIODevice::CreateMemoryIODeviceForLoad(const_cast<char*>(m_buffer.data()), m_dataSize);
        OwnerPtr<IIOStream> stream = IIOStream::CreateIOStream(device.get());
        int32_t type = 0;
        if (!stream || !stream->ReadInt32(type))
            return 0;
        return type;
    }
    catch (...)
    {
        ZT_WARN_OUT_OF_MEMORY_();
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
        ZT_WARN_OUT_OF_MEMORY_();
        return std::wstring();
    }


    OwnerPtr<NdbObject> CommunicationProtocolData::GetDataAsNdbObject() const
    try
    {
        OwnerPtr<IIODevice> device;
        OwnerPtr<IIOStream> stream = OpenPayload(kObjectDataType, device);
        if (!stream)
            return OwnerPtr<NdbObject>();
        std::vector<char> bytes(static_cast<size_t>(m_dataSize - device->GetPosition()));
        bool ok = false;
        std::wstring error;
        OwnerPtr<IDbObject> loaded;
        if (stream->ReadBytes(bytes.data(), bytes.size()))
            loaded = IDbObjectArchiveUtils::LoadDbObject(bytes, ok, error);
        else
            error = stream->GetError();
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
        ZT_WARN_OUT_OF_MEMORY_();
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
        ZT_WARN_OUT_OF_MEMORY_();
        return OwnerPtr<ICommunicationProtocolData>();
    }
}
