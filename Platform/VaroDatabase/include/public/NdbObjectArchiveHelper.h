#pragma once
// Reading values back from memory-model nodes. Every call checks the node's kind and the length
// of its data before it reads; on any mismatch it gives a debug warning, leaves the output as it
// was and returns false. Never reads past a node's data.

#include "ElementId.h"
#include "NdbObjectMemoryModel.h"
#include "OwnerPtr.h"
#include "VaroDatabaseExport.h"

#include <cstdint>
#include <string>

namespace varo
{
    class IDbObject;
    class IElement;
    class NdbObject;
    class NdbObjectCloneable;
    class NdbObjectSchematic;

    class VARO_DATABASE_API NdbObjectArchiveHelper
    {
    public:
        // A plain value of exactly size bytes (stored little-endian).
        static bool GetValueFromMemoryModel(const NdbObjectMemoryModelNode* pNode, void* pValue, uint32_t size);
        template <class T>
        static bool GetValueFromMemoryModel(const NdbObjectMemoryModelNode* pNode, T& value)
        {
            return GetValueFromMemoryModel(pNode, &value, static_cast<uint32_t>(sizeof(T)));
        }
        static bool GetElementIdFromMemoryModel(const NdbObjectMemoryModelNode* pNode, ElementId& id);
        static bool GetWStringFromMemoryModel(const NdbObjectMemoryModelNode* pNode, std::wstring& text);
        // Fills object (of the stored class or a class derived from it) property by property.
        // allowOtherClass: accept a stored class that the object is not a kind of.
        static bool GetSchematicObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode, NdbObjectSchematic& object,
                                                      bool allowOtherClass, unsigned int options);
        static bool GetCloneableObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode,
                                                      NdbObjectCloneable& object, unsigned int options);
        // An element pointer: the stored id resolved through the loader's resolver (null without one).
        static bool GetPointerFromMemoryModel(const NdbObjectMemoryModelNode* pNode, IElement*& pElement);

        // The object of an owning-pointer node (kind 8 / 9), made by class id through the schema
        // library; empty for the null marker (true) or on failure (false).
        static bool GetOwnedObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode, OwnerPtr<NdbObject>& object,
                                                  unsigned int options);
        static bool GetOwnedDbObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode,
                                                    OwnerPtr<IDbObject>& object, unsigned int options);

        // Typed forms for owning-pointer elements: a loaded object of another type is refused with
        // a debug warning and leaves value as it was.
        template <class T>
        static bool GetOwnerPtrFromMemoryModel(const NdbObjectMemoryModelNode* pNode, OwnerPtr<T>& value,
                                               unsigned int options)
        {
            OwnerPtr<NdbObject> object;
            if (!GetOwnedObjectFromMemoryModel(pNode, object, options))
                return false;
            return AdoptTyped(object, value);
        }
        template <class T>
        static bool GetOwnerPtrToIDbObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode, OwnerPtr<T>& value,
                                                          unsigned int options)
        {
            OwnerPtr<IDbObject> object;
            if (!GetOwnedDbObjectFromMemoryModel(pNode, object, options))
                return false;
            return AdoptTyped(object, value);
        }

    private:
        static void WarnWrongOwnedType();
        template <class S, class T>
        static bool AdoptTyped(OwnerPtr<S>& object, OwnerPtr<T>& value)
        {
            if (!object)
            {
                value = nullptr;
                return true;
            }
            OwnerPtr<T> typed = TransferOwnershipCast<T>(object);
            if (!typed)
            {
                WarnWrongOwnedType();
                return false;
            }
            value = std::move(typed);
            return true;
        }
    };
}
