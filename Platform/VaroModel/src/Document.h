#pragma once
// The document and its elements. Private to the module's sources.
//
// Every element keeps its stored values in a record (ElementRecords.h) and owns its view-specific
// shape component; a generic element also owns its external object, a model view its external
// data. The document owns its elements in a vector in ascending order of id (ids are handed out
// increasing, so a new element goes at the end) with a hash index from id to position, which
// gives constant-time lookup and one ordered pass for drawing and saving.
//
// Change notices reach a document through the database's router: every object a document owns
// directly (records, external objects and data, components, behaviours) is entered in one
// process-wide table from its NdbObject address to its document and element while it is owned.

#include "ElementRecords.h"
#include "ICategoryLibrary.h"
#include "IDocument.h"
#include "IEditMode.h"
#include "IEditModeBehavior.h"
#include "IElementViewShapeComponent.h"
#include "IExternalData.h"
#include "IExternalObject.h"
#include "IGenericElement.h"
#include "IGraphicsMaterial.h"
#include "IGraphicsStyle.h"
#include "IGraphicsStyleManager.h"
#include "IModelView.h"
#include "SafeFileWriter.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace varo
{
    class Document;
    class ModelView;

    // The NdbObject part of an object (null when it has none).
    NdbObject* AsNdbObject(const IObject* pObject);

    // Where the change notices of an object held by a document go: the document, and the element
    // that holds the object (no element for an edit mode's behaviour). A held object points at
    // its holder's route through NdbObject's change-notice route, so a notice finds its document
    // with one load, and an object in no document costs a load and a test.
    struct ChangeNoticeRoute
    {
        Document* pDocument = nullptr;
        ElementId elementId;
    };

    // Points the object's change notices at the route; null sends them to no document.
    void SetChangeNoticeRoute(const IObject* pObject, const ChangeNoticeRoute* pRoute);

    // Element id to position in the document's element vector. While the ids are dense (a table
    // indexed by id would be at most four times the number of elements, plus a margin), it is such
    // a table: a lookup reads one entry, and ascending ids read it in order. Ids the document
    // hands out are dense; only opened bytes can bring sparse ones, and then it becomes a hash map.
    class ElementIndex
    {
    public:
        static constexpr size_t npos = static_cast<size_t>(-1);

        size_t Find(int64_t id) const
        {
            if (id < 0)
                return npos;
            if (m_isDense)
                return uint64_t(id) < m_dense.size() ? size_t(m_dense[size_t(id)]) - 1 : npos;
            auto it = m_sparse.find(id);
            return it == m_sparse.end() ? npos : it->second;
        }
        // Enters a new id, or moves an entered one to a new position.
        void Set(int64_t id, size_t position);
        void Erase(int64_t id);

    private:
        void MakeSparse();

        std::vector<uint32_t> m_dense; // position + 1; 0 for no element
        std::unordered_map<int64_t, size_t> m_sparse;
        size_t m_count = 0;
        bool m_isDense = true;
    };

    class ElementCore : public IElementShapeComponent, public IElementBasicInformation, public IElementStatus
    {
    public:
        enum class Kind
        {
            Generic,
            Style,
            Material,
            ModelView,
        };

        ElementCore(Document& document, OwnerPtr<ElementRecord> record, Kind kind, bool transient);
        ElementCore(const ElementCore&) = delete;
        ElementCore& operator=(const ElementCore&) = delete;
        ~ElementCore() override;

        virtual IElement& Element() = 0;
        virtual const IElement& Element() const = 0;

        Kind GetKind() const { return m_kind; }
        bool DrawsShape() const { return m_kind == Kind::Generic; }
        bool IsTransient() const { return m_transient; }
        Document& GetOwnerDocument() const { return *m_pDocument; }
        ElementId GetId() const { return m_record->GetId(); }
        const ElementRecord& GetRecord() const { return *m_record; }
        ElementRecord& GetRecordFw() { return *m_record; }
        // Gives the element its id and routes its objects' notices to the document; once, by the document.
        void Adopt(const ElementId& id);

        // IElementShapeComponent
        const IGraphicsElementShape* GetShape() const override { return m_record->GetShape(); }
        IGraphicsElementShape* GetShapeFw() override { return m_record->GetShapeFw(); }
        void SetShape(OwnerPtr<IGraphicsElementShape> shape) override;
        // IElementBasicInformation
        UniIdentity GetCategoryUid() const override { return m_record->GetCategoryUid(); }
        void SetCategoryUid(const UniIdentity& categoryUid) override { m_record->SetCategoryUid(categoryUid); }
        // IElementStatus
        bool CanBeSelected() const override { return m_record->GetCanBeSelected(); }
        void SetCanBeSelected(bool canBeSelected) override { m_record->SetCanBeSelected(canBeSelected); }

        const IElementViewSpecificShapeComponent* GetComponent() const { return m_component.get(); }
        IElementViewSpecificShapeComponent* GetComponentFw() { return m_component.get(); }
        bool SetComponent(OwnerPtr<IElementViewSpecificShapeComponent> component);

        // The element's objects that report parents and hear of deletions.
        virtual IExternalObject* GetExternalObjectPtr() { return nullptr; }
        virtual ModelView* AsModelView() { return nullptr; }
        virtual const ModelView* AsModelView() const { return nullptr; }

    protected:
        // Routes (or stops routing) an owned object's change notices to this element's document.
        void Track(const IObject* pObject);
        void Untrack(const IObject* pObject);

    private:
        Document* m_pDocument;
        ChangeNoticeRoute m_route;
        OwnerPtr<ElementRecord> m_record;
        OwnerPtr<IElementViewSpecificShapeComponent> m_component;
        Kind m_kind;
        bool m_transient;
        bool m_adopted = false;
    };

    template <class Interface>
    class ElementOf : public Interface, public ElementCore
    {
    public:
        ElementOf(Document& document, OwnerPtr<ElementRecord> record, Kind kind, bool transient)
            : ElementCore(document, std::move(record), kind, transient)
        {
        }

        IElement& Element() override { return *this; }
        const IElement& Element() const override { return *this; }

        const char* ObjectKind() const override { return Interface::ClassType(); }
        // The interfaces, then the record as the element's NdbObject (what an object owned by the
        // element names as its top owner).
        const void* QueryObject(const char* classType) const override
        {
            if (classType && classType == NdbObject::ClassType())
                return static_cast<const NdbObject*>(&GetRecord());
            return Interface::QueryObject(classType);
        }

        IDocument* GetDocument() const override;
        ElementId GetElementId() const override { return GetId(); }
        const IElementShapeComponent* GetElementShapeComponent() const override
        {
            return DrawsShape() ? static_cast<const IElementShapeComponent*>(this) : nullptr;
        }
        IElementShapeComponent* GetElementShapeComponentFw() override
        {
            return DrawsShape() ? static_cast<IElementShapeComponent*>(this) : nullptr;
        }
        const IElementBasicInformation* GetBasicInformation() const override { return this; }
        IElementBasicInformation* GetBasicInformationFw() override { return this; }
        const IElementStatus* GetStatus() const override { return this; }
        IElementStatus* GetStatusFw() override { return this; }
        const IElementViewSpecificShapeComponent* GetViewSpecificShapeComponent() const override { return GetComponent(); }
        IElementViewSpecificShapeComponent* GetViewSpecificShapeComponentFw() override { return GetComponentFw(); }
        bool SetViewSpecificShapeComponent(OwnerPtr<IElementViewSpecificShapeComponent> component) override
        {
            return SetComponent(std::move(component));
        }
    };

    class GenericElement final : public ElementOf<IGenericElement>
    {
    public:
        GenericElement(Document& document, OwnerPtr<GenericElementRecord> record, bool transient);
        ~GenericElement() override;

        GUID GetExternalObjectClassGuid() const override;
        const IExternalObject* GetExternalObject() const override { return m_externalObject.get(); }
        IExternalObject* GetExternalObjectFw() override { return m_externalObject.get(); }
        IExternalObject* GetExternalObjectPtr() override { return m_externalObject.get(); }
        // Takes the object and tells it its owner.
        void SetExternalObject(OwnerPtr<IExternalObject> externalObject);

    private:
        OwnerPtr<IExternalObject> m_externalObject;
    };

    class GraphicsStyle final : public ElementOf<IGraphicsStyle>
    {
    public:
        GraphicsStyle(Document& document, OwnerPtr<GraphicsStyleRecord> record, bool transient);
        ~GraphicsStyle() override;
        OwnerPtr<IGraphicsStyleData> GetGraphicsStyleData() const override;
        bool SetGraphicsStyleData(const IGraphicsStyleData* pStyleData) override;
    };

    class GraphicsMaterial final : public ElementOf<IGraphicsMaterial>
    {
    public:
        GraphicsMaterial(Document& document, OwnerPtr<GraphicsMaterialRecord> record, bool transient);
        ~GraphicsMaterial() override;
        std::wstring GetName() const override;
        void SetName(const std::wstring& name) override;
        OwnerPtr<IGraphicsMaterialData> GetGraphicsMaterialData() const override;
        bool SetGraphicsMaterialData(const IGraphicsMaterialData* pMaterialData) override;
    };

    class ModelView final : public ElementOf<IModelView>, public IExternalDataComponent
    {
    public:
        ModelView(Document& document, OwnerPtr<ModelViewRecord> record, bool transient);
        ~ModelView() override;
        ModelView* AsModelView() override { return this; }
        const ModelView* AsModelView() const override { return this; }

        std::wstring GetName() const override;
        void SetName(const std::wstring& name) override;
        BuiltInViewType GetViewType() const override;
        Vector3d GetCameraOrigin() const override;
        Vector3d GetCameraViewDirection() const override;
        Vector3d GetCameraUpDirection() const override;
        void SetCamera(const Vector3d& origin, const Vector3d& viewDirection, const Vector3d& upDirection) override;
        const IExternalDataComponent* GetExternalDataComponent() const override { return this; }
        IExternalDataComponent* GetExternalDataComponentFw() override { return this; }

        const IExternalData* GetExternalData(const std::wstring& key) const override;
        IExternalData* GetExternalDataFw(const std::wstring& key) override;
        bool SetExternalData(const std::wstring& key, OwnerPtr<IExternalData> data) override;
        bool DeleteExternalData(const std::wstring& key) override;
        std::vector<std::wstring> GetExternalDataKeys() const override;

        const std::map<std::wstring, OwnerPtr<IExternalData>>& GetAllExternalData() const { return m_data; }

    private:
        std::map<std::wstring, OwnerPtr<IExternalData>> m_data;
    };

    class EditMode final : public IEditMode
    {
    public:
        EditMode(Document& document, OwnerPtr<IEditModeBehavior> behavior);
        ~EditMode() override;
        IDocument* GetDocument() const override;
        const IEditModeBehavior* GetEditModeBehavior() const override { return m_behavior.get(); }
        IEditModeBehavior* GetEditModeBehaviorFw() override { return m_behavior.get(); }
        std::wstring GetEditModeType() const override { return m_behavior->GetEditModeType(); }
        bool IsActive() const override { return m_active; }
        ElementId GetEditingElementId() const override { return m_editingElementId; }
        void SetEditingElementId(const ElementId& id) override { m_editingElementId = id; }
        void SetActive(bool active) { m_active = active; }
        bool WasActive() const { return m_wasActive; }
        void SetWasActive() { m_wasActive = true; }

    private:
        Document* m_pDocument;
        ChangeNoticeRoute m_route;
        OwnerPtr<IEditModeBehavior> m_behavior;
        ElementId m_editingElementId;
        bool m_active = false;
        bool m_wasActive = false;
    };

    class Document final : public IDocument, public ICategoryLibrary, public IGraphicsStyleManager
    {
    public:
        explicit Document(std::wstring name);
        ~Document() override;

        // pDocument as this implementation (every IDocument is one).
        static Document* From(IDocument* pDocument);
        static const Document* From(const IDocument* pDocument);

        // Gives the element the next id and takes it. Returns the element.
        template <class E>
        E* AddNewElement(OwnerPtr<E> element)
        {
            E* p = element.get();
            Insert(OwnerPtr<ElementCore>(std::move(element)), ElementId(m_nextId));
            ++m_nextId;
            return p;
        }
        // For opening: takes an element under a given id, above every id taken so far.
        bool AddOpenedElement(OwnerPtr<ElementCore> element, const ElementId& id);
        ElementCore* FindCore(const ElementId& id) const;
        // Called by an element whose shape or component changed.
        void RefreshSlot(ElementCore& element);
        const std::vector<OwnerPtr<ElementCore>>& GetSlots() const { return m_elements; }
        int64_t GetNextIdValue() const { return m_nextId; }
        void SetNextIdValue(int64_t value) { m_nextId = value; }

        bool RegisterUnique(const UniIdentity& uid, const ElementId& id);
        const std::map<UniIdentity, ElementId>& GetUniqueRegistry() const { return m_unique; }
        bool SetCategoryStyle(const UniIdentity& uid, const ElementId& styleId);
        const std::map<UniIdentity, ElementId>& GetCategoryStyles() const { return m_categoryStyles; }
        const std::map<UniIdentity, OwnerPtr<ICategory>>& GetCategories() const { return m_categories; }

        EditMode* AddEditMode(OwnerPtr<IEditModeBehavior> behavior);
        const std::vector<OwnerPtr<EditMode>>& GetAllEditModes() const { return m_editModes; }
        EditMode* GetTopActive() const { return m_activeStack.empty() ? nullptr : m_activeStack.back(); }
        // Ends an active edit mode wherever it is on the stack.
        void EndActiveEditMode(EditMode* pMode);

        void Log(DocumentChangeNotice::Kind kind, const ElementId& id, const NdbObject* pObject);

        // IDocument
        std::wstring GetName() const override { return m_name; }
        void SetName(const std::wstring& name) { m_name = name; }
        bool SaveToBytes(std::vector<char>& bytes, std::wstring& error) const override;
        bool SaveToBytes(std::vector<char>& bytes, std::wstring& error,
                         const DocumentFileOptions& options) const override;
        // The document written into the file begun in file (IDocument::SaveToFile); size receives
        // its bytes. The caller commits the file.
        bool SaveToFileInPieces(SafeFileWriter& file, std::wstring& error, const DocumentFileOptions& options,
                                uint64_t& size) const;
        const IElement* GetElement(const ElementId& id) const override;
        IElement* GetElementFw(const ElementId& id) override;
        size_t GetElementCount() const override { return m_liveCount; }
        std::vector<ElementId> GetAllElementIds() const override;
        std::vector<const IModelView*> GetModelViews() const override;
        const IElement* GetUniqueElementByUid(const UniIdentity& uid) const override;
        IElement* GetUniqueElementByUidFw(const UniIdentity& uid) override;
        const ICategoryLibrary* GetCategoryLibrary() const override { return this; }
        ICategoryLibrary* GetCategoryLibraryFw() override { return this; }
        const IGraphicsStyleManager* GetGraphicsStyleManager() const override { return this; }
        IGraphicsStyleManager* GetGraphicsStyleManagerFw() override { return this; }
        bool ActivateEditMode(IEditMode* pEditMode) override;
        bool DeactivateTopEditMode() override;
        bool DeactivateEditMode(IEditMode* pEditMode) override;
        bool DeleteEditMode(IEditMode* pEditMode) override;
        std::vector<IEditMode*> GetEditModes() const override;
        bool IsElementEditable(const ElementId& id) const override;
        bool EditElement(const ElementId& id, const std::function<void(IElement&)>& edit) override;
        bool DeleteElements(const std::set<ElementId>& ids) override;
        size_t DrawModelView(const IModelView* pModelView, IModelViewDrawSink& sink) const override;
        bool AddToSelection(const ElementId& id) override;
        std::vector<ElementId> GetSelection() const override;
        void ClearSelection() override { m_selection.clear(); }
        std::vector<ElementId> PickElements(const IModelView* pModelView) const override;
        std::vector<DocumentChangeNotice> GetChangeLog() const override;
        void ClearChangeLog() override { m_log.clear(); }

        // ICategoryLibrary
        const ICategory* GetCategory(const UniIdentity& uid) const override;
        bool AddCategory(OwnerPtr<ICategory> category) override;
        const ICategory* AddCategoryIfAbsent(OwnerPtr<ICategory> category) override;
        size_t GetCategoryCount() const override { return m_categories.size(); }
        std::vector<const ICategory*> GetAllCategories() const override;

        // IGraphicsStyleManager
        ElementId GetGraphicsStyleIdByCategoryUid(const UniIdentity& categoryUid) const override;
        ElementId CreateGraphicsStyleForCategory(const UniIdentity& categoryUid,
                                                 const IGraphicsStyleData* pStyleData) override;

    private:
        // Writes the document into out, or, with a file, into the file in pieces (out then gathers
        // each piece); pSize, when given, receives the document's size in bytes.
        bool WriteDocument(std::vector<char>& out, const DocumentFileOptions& options, std::wstring& error,
                           SafeFileWriter* pFile = nullptr, uint64_t* pSize = nullptr) const;

        void Insert(OwnerPtr<ElementCore> element, const ElementId& id);
        bool IsEditableCore(const ElementCore& element) const;
        bool OwnsModelView(const IModelView* pModelView) const;
        void Compact();

        std::wstring m_name;
        int64_t m_nextId = 1;
        std::vector<OwnerPtr<ElementCore>> m_elements;
        // Beside each entry of m_elements (null where deleted): its element interface, for lookups,
        // and what drawing needs, so that a lookup or a drawing pass reads a small array in order
        // and does not touch elements that have nothing to draw.
        struct Slot
        {
            const IGraphicsElementShape* pShape = nullptr; // only for elements that draw
            const IElementViewSpecificShapeComponent* pComponent = nullptr;
        };
        static Slot MakeSlot(ElementCore& element);
        std::vector<IElement*> m_handles;
        std::vector<Slot> m_slots;
        ElementIndex m_index;
        size_t m_liveCount = 0;
        std::map<UniIdentity, ElementId> m_unique;
        std::map<UniIdentity, OwnerPtr<ICategory>> m_categories;
        std::map<UniIdentity, ElementId> m_categoryStyles;
        std::vector<OwnerPtr<EditMode>> m_editModes;
        std::vector<EditMode*> m_activeStack;
        std::set<ElementId> m_selection;
        std::deque<DocumentChangeNotice> m_log;
    };

    template <class Interface>
    IDocument* ElementOf<Interface>::GetDocument() const
    {
        return &GetOwnerDocument();
    }
}
