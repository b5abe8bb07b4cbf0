#pragma once
/// \file
/// Entries of a schema change: a property added or deleted between two schema versions.
/// Header code: compiled into the modules that register changes.

#include "ClassId.h"
#include "NdbPropertySchemaType.h"

#include <cstdint>
#include <memory>
#include <string>

namespace varo
{
    enum class NdbPropertyChangeKind : int32_t
    {
        Add = 0,
        Delete = 1,
    };

    class NdbPropertyChangeBase
    {
    public:
        NdbPropertyChangeBase(NdbPropertyChangeKind kind, std::wstring name) : m_kind(kind), m_name(std::move(name)) {}

        static const char* ClassType() { return "varo::NdbPropertyChangeBase"; }
        virtual const char* ObjectKind() const { return ClassType(); }
        /// This entry for its own class type text (compared by content), null otherwise.
        virtual const void* QueryObject(const char* classType) const
        {
            return IsType(classType, ClassType()) ? this : nullptr;
        }
        virtual ~NdbPropertyChangeBase() = default;
        virtual std::unique_ptr<NdbPropertyChangeBase> Clone() const = 0;

        NdbPropertyChangeKind GetKind() const { return m_kind; }
        const std::wstring& GetPropertyName() const { return m_name; }

    protected:
        NdbPropertyChangeBase(const NdbPropertyChangeBase&) = default;
        static bool IsType(const char* asked, const char* own)
        {
            if (!asked)
                return false;
            while (*asked && *asked == *own)
            {
                ++asked;
                ++own;
            }
            return *asked == *own;
        }

    private:
        NdbPropertyChangeKind m_kind;
        std::wstring m_name;
    };

    class NdbAddPropertyChange final : public NdbPropertyChangeBase
    {
    public:
        NdbAddPropertyChange(const std::wstring& name, const ClassId& valueClassId, const ClassId& classId,
                             NdbPropertySchemaType schemaType, uint32_t size, IntOrFloatType intOrFloatType,
                             IntBaseType intBaseType)
            : NdbPropertyChangeBase(NdbPropertyChangeKind::Add, name), m_valueClassId(valueClassId), m_classId(classId),
              m_schemaType(schemaType), m_size(size), m_intOrFloatType(intOrFloatType), m_intBaseType(intBaseType)
        {
        }

        static const char* ClassType() { return "varo::NdbAddPropertyChange"; }
        const char* ObjectKind() const override { return ClassType(); }
        const void* QueryObject(const char* classType) const override
        {
            return IsType(classType, ClassType()) ? this : NdbPropertyChangeBase::QueryObject(classType);
        }
        std::unique_ptr<NdbPropertyChangeBase> Clone() const override
        {
            return std::unique_ptr<NdbPropertyChangeBase>(new NdbAddPropertyChange(*this));
        }

        const ClassId& GetValueClassId() const { return m_valueClassId; }
        const ClassId& GetClassId() const { return m_classId; }
        NdbPropertySchemaType GetSchemaType() const { return m_schemaType; }
        uint32_t GetSize() const { return m_size; }
        IntOrFloatType GetIntOrFloatType() const { return m_intOrFloatType; }
        IntBaseType GetIntBaseType() const { return m_intBaseType; }

    private:
        NdbAddPropertyChange(const NdbAddPropertyChange&) = default;

        ClassId m_valueClassId;
        ClassId m_classId;
        NdbPropertySchemaType m_schemaType;
        uint32_t m_size;
        IntOrFloatType m_intOrFloatType;
        IntBaseType m_intBaseType;
    };

    class NdbDeletePropertyChange final : public NdbPropertyChangeBase
    {
    public:
        explicit NdbDeletePropertyChange(const std::wstring& name)
            : NdbPropertyChangeBase(NdbPropertyChangeKind::Delete, name)
        {
        }

        static const char* ClassType() { return "varo::NdbDeletePropertyChange"; }
        const char* ObjectKind() const override { return ClassType(); }
        const void* QueryObject(const char* classType) const override
        {
            return IsType(classType, ClassType()) ? this : NdbPropertyChangeBase::QueryObject(classType);
        }
        std::unique_ptr<NdbPropertyChangeBase> Clone() const override
        {
            return std::unique_ptr<NdbPropertyChangeBase>(new NdbDeletePropertyChange(*this));
        }

    private:
        NdbDeletePropertyChange(const NdbDeletePropertyChange&) = default;
    };
}
