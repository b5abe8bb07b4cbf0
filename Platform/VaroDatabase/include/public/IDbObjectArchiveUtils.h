#pragma once
// Storing a database object to bytes and loading it back.

#include "IDbObject.h"
#include "OwnerPtr.h"
#include "VaroDatabaseExport.h"

#include <cstddef>
#include <string>
#include <vector>

namespace varo
{
    class ElementId;
    class IElement;

    // How a loader turns a stored element id back into an element (IElement* properties). Without
    // one, such properties load as null.
    class VARO_DATABASE_API INdbElementResolver
    {
    public:
        virtual ~INdbElementResolver();
        virtual IElement* ResolveElement(const ElementId& id) const = 0;
    };

    // How a store turns an IElement* into its id; installed once by the document model.
    class VARO_DATABASE_API INdbElementIdProvider
    {
    public:
        virtual ~INdbElementIdProvider();
        virtual ElementId GetElementId(const IElement* pElement) const = 0;
    };

    class VARO_DATABASE_API IDbObjectArchiveUtils
    {
    public:
        // True and the object's bytes, or false and the reason (bytes then empty).
        static bool StoreDbObject(const IDbObject* pObject, std::vector<char>& bytes, std::wstring& error);
        // The loaded object and ok true, or an empty owner, ok false and the reason. Never
        // crashes, hangs or over-allocates on malformed input.
        static OwnerPtr<IDbObject> LoadDbObject(const std::vector<char>& bytes, bool& ok, std::wstring& error);
        static OwnerPtr<IDbObject> LoadDbObject(const char* data, size_t size, bool& ok, std::wstring& error,
                                                const INdbElementResolver* pResolver = nullptr);

        // Installed by the document model; returns the one it replaces. Not owned.
        static const INdbElementIdProvider* SetElementIdProvider(const INdbElementIdProvider* pProvider);
    };
}
