#pragma once
/// \file
/// The codes that describe a declared property to the object database: its kind
/// (NdbPropertySchemaType) and two numeric codes (IntOrFloatType, IntBaseType) that the
/// database keeps with the property and writes into every value block.

#include "VaroDatabaseExport.h"

#include <cstdint>
#include <string>

namespace varo
{
    /// The kind of a stored property, as written in its block's attribute word.
    enum class NdbPropertySchemaType : uint8_t
    {
        Invalid = 0,
        Value = 1, ///< plain value of a fixed number of bytes
        ElementId = 2,
        WString = 3,
        SchematicObject = 4, ///< schematic object held by value
        CloneableObject = 5, ///< NdbObjectCloneable held by value
        Reserved6 = 6,
        RawPointer = 7,
        OwnerPtr = 8,            ///< owning pointer to an object-database object
        OwnerPtrToIDbObject = 9, ///< owning pointer to an IDbObject
        Vector = 10,
        Reserved11 = 11,
        Map = 12,
    };

    /// The int or float type.
    using IntOrFloatType = uint8_t;
    /// The int base type.
    using IntBaseType = uint8_t;

    /// Facts about property kinds.
    class VARO_DATABASE_API NdbPropertyUtils
    {
    public:
        /// The kind's name, e.g. "Value", "Map"; "Unknown(<code>)" for codes without a kind.
        static std::wstring SchemaTypeAsWString(NdbPropertySchemaType type);
    };
}
