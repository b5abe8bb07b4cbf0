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
    /// What a schema change does to a property.
    enum class NdbPropertyChangeKind : int32_t
    {
        Add = 0,
        Delete = 1,
    };

    /// A change of one property in a class schema change (added or deleted).
    class NdbPropertyChangeBase
    {
    public:
        /// A change of kind to the property name.
        NdbPropertyChangeBase(NdbPropertyChangeKind kind, std::wstring name) : m_kind(kind), m_name(std::move(name)) {}

        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType() { return "varo::NdbPropertyChangeBase"; }
        /// The class type text of the object's own class.
        virtual const char* ObjectKind() const { return ClassType(); }
        /// This entry for its own class type text (compared by content), null otherwise.
        virtual const void* QueryObject(const char* classType) const
        {
            return IsType(classType, ClassType()) ? this : nullptr;
        }
        // Clone hands out derived entries as base pointers, so deleting through the base must
        // reach the derived destructor.
        virtual ~NdbPropertyChangeBase() = default;
        /// A copy of the change.
        virtual std::unique_ptr<NdbPropertyChangeBase> Clone() const = 0;

        /// The kind.
        NdbPropertyChangeKind GetKind() const { return m_kind; }
        /// The property name.
        const std::wstring& GetPropertyName() const { return m_name; }

    protected:
        /// A copy of the other object.
        NdbPropertyChangeBase(const NdbPropertyChangeBase&) = default;
        /// Whether the class type text asked is own, compared by content (the texts of these
        /// classes are not interned).
        static bool IsType(const char* asked, const char* own)
        {
            if (!asked)
                return false;
            while (*asked && *asked == *own)
            {
                ++asked;
                ++own;
            }
            // Equal only if both texts ended together: asked "varo::Ndb" stops at its terminator
            // while own still has 'P', so a mere prefix gives false.
            return *asked == *own;
        }

    private:
        NdbPropertyChangeKind m_kind;
        std::wstring m_name;
    };

    /// A property added in a schema version, with the value older objects get.
    class NdbAddPropertyChange final : public NdbPropertyChangeBase
    {
    public:
        /// The property name added, of the type the class ids say, with its default value.
        NdbAddPropertyChange(const std::wstring& name, const ClassId& valueClassId, const ClassId& classId,
                             NdbPropertySchemaType schemaType, uint32_t size, IntOrFloatType intOrFloatType,
                             IntBaseType intBaseType)
            : NdbPropertyChangeBase(NdbPropertyChangeKind::Add, name), m_valueClassId(valueClassId), m_classId(classId),
              m_schemaType(schemaType), m_size(size), m_intOrFloatType(intOrFloatType), m_intBaseType(intBaseType)
        {
        }

        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType() { return "varo::NdbAddPropertyChange"; }
        /// The class type text of the object's own class.
        const char* ObjectKind() const override { return ClassType(); }
        const void* QueryObject(const char* classType) const override
        {
            // Asking an addition for "varo::NdbPropertyChangeBase" fails the first test and
            // succeeds in the base; asking for the deletion's text fails both and gives null.
            return IsType(classType, ClassType()) ? this : NdbPropertyChangeBase::QueryObject(classType);
        }
        /// A copy of the change.
        std::unique_ptr<NdbPropertyChangeBase> Clone() const override
        {
            // Uses new directly because the copy constructor is private and std::make_unique could
            // not call it.
            return std::unique_ptr<NdbPropertyChangeBase>(new NdbAddPropertyChange(*this));
        }

        /// The value class id.
        const ClassId& GetValueClassId() const { return m_valueClassId; }
        /// The class id.
        const ClassId& GetClassId() const { return m_classId; }
        /// The schema type.
        NdbPropertySchemaType GetSchemaType() const { return m_schemaType; }
        /// The size.
        uint32_t GetSize() const { return m_size; }
        /// The int or float type.
        IntOrFloatType GetIntOrFloatType() const { return m_intOrFloatType; }
        /// The int base type.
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

    /// A property deleted in a schema version: older objects lose it on the way in.
    class NdbDeletePropertyChange final : public NdbPropertyChangeBase
    {
    public:
        /// The property name deleted.
        explicit NdbDeletePropertyChange(const std::wstring& name)
            : NdbPropertyChangeBase(NdbPropertyChangeKind::Delete, name)
        {
        }

        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType() { return "varo::NdbDeletePropertyChange"; }
        /// The class type text of the object's own class.
        const char* ObjectKind() const override { return ClassType(); }
        const void* QueryObject(const char* classType) const override
        {
            return IsType(classType, ClassType()) ? this : NdbPropertyChangeBase::QueryObject(classType);
        }
        /// A copy of the change.
        std::unique_ptr<NdbPropertyChangeBase> Clone() const override
        {
            return std::unique_ptr<NdbPropertyChangeBase>(new NdbDeletePropertyChange(*this));
        }

    private:
        NdbDeletePropertyChange(const NdbDeletePropertyChange&) = default;
    };
}
