/*
 * Names a block kind for use in messages, such as the error SerializeValue sets for a kind it
 * refuses.
 */
#include "NdbPropertySchemaType.h"

namespace varo
{
    std::wstring NdbPropertyUtils::SchemaTypeAsWString(NdbPropertySchemaType type)
    {
        // Without a default case, compilers that check enum switches can point out a kind added
        // later but not named here.
        switch (type)
        {
        case NdbPropertySchemaType::Invalid: return L"Invalid";
        case NdbPropertySchemaType::Value: return L"Value";
        case NdbPropertySchemaType::ElementId: return L"ElementId";
        case NdbPropertySchemaType::WString: return L"WString";
        case NdbPropertySchemaType::SchematicObject: return L"SchematicObject";
        case NdbPropertySchemaType::CloneableObject: return L"CloneableObject";
        case NdbPropertySchemaType::Reserved6: return L"Reserved6";
        case NdbPropertySchemaType::RawPointer: return L"RawPointer";
        case NdbPropertySchemaType::OwnerPtr: return L"OwnerPtr";
        case NdbPropertySchemaType::OwnerPtrToIDbObject: return L"OwnerPtrToIDbObject";
        case NdbPropertySchemaType::Vector: return L"Vector";
        case NdbPropertySchemaType::Reserved11: return L"Reserved11";
        case NdbPropertySchemaType::Map: return L"Map";
        }
        // Kinds are also cast from stream bytes, so a value may match no enumerator; 200 gives
        // "Unknown(200)".
        return L"Unknown(" + std::to_wstring(static_cast<unsigned>(type)) + L")";
    }
}
