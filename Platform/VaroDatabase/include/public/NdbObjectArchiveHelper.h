#pragma once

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
    class INdbElementResolver;
    class NdbObject;
    class NdbObjectCloneable;
    class NdbObjectSchematic;

    /// Reading values back from memory-model nodes. Every call checks the node's kind and the length
    /// of its data before it reads; on any mismatch it gives a debug warning, leaves the output as it
    /// was and returns false. Never reads past a node's data.
    class VARO_DATABASE_API NdbObjectArchiveHelper
    {
    public:
        /// How deeply objects, owning pointers and containers may nest while one thread extracts
        /// them. The parser already limits the nesting of nodes to the same depth; this guard also
        /// holds for models built by other means (and for a node that is its own descendant), so
        /// a hostile model cannot exhaust the stack. Deeper levels are refused with a warning.
        static constexpr unsigned kMaxExtractionDepth = 64;
        /// Refusals reported with a debug warning during one outermost extraction; later ones
        /// are counted but not reported, so a stream of a million bad elements does not give a
        /// million warnings.
        static constexpr unsigned kMaxReportedRefusals = 8;

        /// Counts a stored value that a container refused to read into an element (a node of a
        /// kind the container cannot hold). An extraction that sees a refusal fails, so a damaged
        /// element is never loaded silently as its default. True while the refusal should still
        /// be reported with a debug warning.
        static bool NoteRefusedElement();

        /// Memory that a load may still allocate while it fills its objects (NdbLoadBudgetScope).
        /// Containers charge their elements before they make room for them: false, with a counted
        /// and reported refusal, when the charge passes what is left. Always true outside a scope.
        static bool ChargeLoadBytes(uint64_t bytes);

        /// A map read the same key twice from one stored map (the later pair wins). True the
        /// first time in an outermost extraction, when it is to be reported: one warning per load.
        static bool NoteRepeatedMapKey();

        /// A plain value of exactly size bytes (stored little-endian).
        static bool GetValueFromMemoryModel(const NdbObjectMemoryModelNode* pNode, void* pValue, uint32_t size);
        template <class T>
        /// The value from memory model.
        static bool GetValueFromMemoryModel(const NdbObjectMemoryModelNode* pNode, T& value)
        {
            return GetValueFromMemoryModel(pNode, &value, static_cast<uint32_t>(sizeof(T)));
        }
        /// The element id from memory model.
        static bool GetElementIdFromMemoryModel(const NdbObjectMemoryModelNode* pNode, ElementId& id);
        /// The w string from memory model.
        static bool GetWStringFromMemoryModel(const NdbObjectMemoryModelNode* pNode, std::wstring& text);
        /// Fills object (of the stored class or a class derived from it) property by property.
        /// allowOtherClass: accept a stored class that the object is not a kind of.
        static bool GetSchematicObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode, NdbObjectSchematic& object,
                                                      bool allowOtherClass, unsigned int options);
        /// The cloneable object from memory model.
        static bool GetCloneableObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode,
                                                      NdbObjectCloneable& object, unsigned int options);
        /// An element pointer: the stored id resolved through the loader's resolver (null without one).
        static bool GetPointerFromMemoryModel(const NdbObjectMemoryModelNode* pNode, IElement*& pElement);

        /// The object of an owning-pointer node (kind 8 / 9), made by class id through the schema
        /// library; empty for the null marker (true). When the node gives no object (wrong shape,
        /// unknown class) object is left as it was and the result is false; an object whose own
        /// properties could not all be read is handed over as far as it was read, and the result
        /// is false.
        static bool GetOwnedObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode, OwnerPtr<NdbObject>& object,
                                                  unsigned int options);
        /// The owned db object from memory model.
        static bool GetOwnedDbObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode,
                                                    OwnerPtr<IDbObject>& object, unsigned int options);

        /// Typed forms for owning-pointer elements: a loaded object of another type is refused with
        /// a debug warning and leaves value as it was. Otherwise as above.
        template <class T>
        static bool GetOwnerPtrFromMemoryModel(const NdbObjectMemoryModelNode* pNode, OwnerPtr<T>& value,
                                               unsigned int options)
        {
            OwnerPtr<NdbObject> object;
            const bool complete = GetOwnedObjectFromMemoryModel(pNode, object, options);
            if (!complete && !object)
                return false;
            return AdoptTyped(object, value) && complete;
        }
        template <class T>
        /// The owner ptr to i db object from memory model.
        static bool GetOwnerPtrToIDbObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode, OwnerPtr<T>& value,
                                                          unsigned int options)
        {
            OwnerPtr<IDbObject> object;
            const bool complete = GetOwnedDbObjectFromMemoryModel(pNode, object, options);
            if (!complete && !object)
                return false;
            return AdoptTyped(object, value) && complete;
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

    /// Limits what the extractions this thread runs while the scope lives may allocate to bytes
    /// (NdbObjectArchiveHelper::ChargeLoadBytes). Scopes nest; the previous budget comes back
    /// when the scope ends.
    class VARO_DATABASE_API NdbLoadBudgetScope
    {
    public:
        /// Counts the next loads on this thread against a budget of bytes, until the scope ends.
        explicit NdbLoadBudgetScope(uint64_t bytes);
        ~NdbLoadBudgetScope();
        NdbLoadBudgetScope(const NdbLoadBudgetScope&) = delete;
        NdbLoadBudgetScope& operator=(const NdbLoadBudgetScope&) = delete;

    private:
        uint64_t m_previous;
    };

    /// Makes pResolver the element resolver of every extraction this thread runs while the scope
    /// lives (IElement* properties; without a resolver they load as null). Scopes nest: the
    /// previous resolver comes back when the scope ends. The resolver is not owned.
    class VARO_DATABASE_API NdbElementResolverScope
    {
    public:
        /// Resolves IElement* properties of the loads on this thread with pResolver (not owned) until the scope ends.
        explicit NdbElementResolverScope(const INdbElementResolver* pResolver);
        ~NdbElementResolverScope();
        NdbElementResolverScope(const NdbElementResolverScope&) = delete;
        NdbElementResolverScope& operator=(const NdbElementResolverScope&) = delete;

        /// The resolver of the innermost live scope of this thread, or null.
        static const INdbElementResolver* GetCurrent();

    private:
        const INdbElementResolver* m_pPrevious;
    };
}
