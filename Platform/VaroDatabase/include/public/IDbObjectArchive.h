#pragma once

#include "IIOStream.h"
#include "VaroDatabaseExport.h"

namespace varo
{
    class DbObjectArchive;

    /// The archive that objects and container properties are written to while an object is stored.
    /// Only the storage engine makes archives; the serialisers write through
    /// NdbPropertySerializeUtils and the archive's stream.
    class VARO_DATABASE_API IDbObjectArchive
    {
    public:
        virtual ~IDbObjectArchive();
        /// The io stream.
        virtual IIOStream& GetIOStream() = 0;
        /// False once any write failed; the store then fails with GetError's text.
        virtual bool IsOk() const = 0;
        /// The error.
        virtual const std::wstring& GetError() const = 0;
        /// Marks the archive failed with a reason (the first reason is kept).
        virtual void SetError(const std::wstring& error) = 0;
        /// The storage engine's own archive behind this interface; null for an archive made
        /// elsewhere. The serialisers use it to reach the stream's class dictionary (objects can
        /// only be written to the engine's archives) and to append without a call per byte. Not
        /// virtual: every value a store writes asks for it.
        DbObjectArchive* GetEngineArchive() const { return m_pEngine; }

    protected:
        IDbObjectArchive() noexcept = default;
        /// For the engine's archive, which names itself.
        explicit IDbObjectArchive(DbObjectArchive* pEngine) noexcept : m_pEngine(pEngine) {}
        IDbObjectArchive(const IDbObjectArchive&) = delete;
        IDbObjectArchive& operator=(const IDbObjectArchive&) = delete;

    private:
        DbObjectArchive* m_pEngine = nullptr;
    };
} // namespace varo
