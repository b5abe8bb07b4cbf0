// The elements of a document, their Create functions, and the router that sends change notices
// of objects held by documents to their documents.

#include "Document.h"

#include "DevServiceMacros.h"
#include "ElementUtils.h"
#include "IDbObjectArchiveUtils.h"
#include "NdbDataChangeUtils.h"

namespace varo
{
    // Returns null for a null object and for one that does not answer to the NdbObject type. The
    // result of QueryObject is cast without any adjustment, so it must already point at the
    // NdbObject part. Constness is dropped here, which lets callers set a route on an object they
    // only see as const.
    NdbObject* AsNdbObject(const IObject* pObject)
    {
        if (!pObject)
            return nullptr;
        return const_cast<NdbObject*>(static_cast<const NdbObject*>(pObject->QueryObject(NdbObject::ClassType())));
    }

    namespace
    {
        // Forwards the database's change notices to the document that holds the object.
        class DocumentRouter final : public INdbDataChangeObserver
        {
        public:
            void OnValidatePropertyChange(const NdbObject* pObject) override
            {
                Route(DocumentChangeNotice::Kind::Validate, pObject);
            }
            void OnPreChange(const NdbObject* pObject) override { Route(DocumentChangeNotice::Kind::PreChange, pObject); }
            void OnPostChange(const NdbObject* pObject) override { Route(DocumentChangeNotice::Kind::PostChange, pObject); }

        private:
            // Finds the document through the route stored on the object itself, so no search is
            // needed. Objects without a route, such as those of an element not yet adopted, are
            // skipped silently.
            static void Route(DocumentChangeNotice::Kind kind, const NdbObject* pObject)
            {
                if (!pObject)
                    return;
                // The cast is unchecked, so nothing but a ChangeNoticeRoute may be stored as an
                // object's route.
                if (const auto* pRoute = static_cast<const ChangeNoticeRoute*>(pObject->GetChangeNoticeRoute()))
                    pRoute->pDocument->Log(kind, pRoute->elementId, pObject);
            }
        };

        // Element pointers are stored as the element's id.
        class ElementIdProvider final : public INdbElementIdProvider
        {
        public:
            ElementId GetElementId(const IElement* pElement) const override
            {
                // A null pointer is stored as InvalidID rather than treated as an error.
                return pElement ? pElement->GetElementId() : ElementId::InvalidID;
            }
        };

        // Registers the router and the id provider from a constructor. Both are function-local
        // statics, so the addresses handed over stay good after the constructor returns.
        struct RouterInstallation
        {
            RouterInstallation()
            {
                static DocumentRouter s_router;
                static ElementIdProvider s_provider;
                NdbDataChangeUtils::SetDocumentRouter(&s_router);
                IDbObjectArchiveUtils::SetElementIdProvider(&s_provider);
            }
        };
        // Constructing this object during static initialization does the registration, so no
        // explicit start-up call is needed. Its value is not read anywhere here.
        const RouterInstallation s_routerInstallation;
    }

    // A null route detaches the object. Objects that are not database objects are ignored, so
    // components and external data of other kinds can be passed without a check.
    void SetChangeNoticeRoute(const IObject* pObject, const ChangeNoticeRoute* pRoute)
    {
        if (NdbObject* pNdbObject = AsNdbObject(pObject))
            pNdbObject->SetChangeNoticeRoute(pRoute);
    }

    // Takes over the record but sets no route yet: until Adopt gives the element its id, changes
    // to the record are not logged to the document.
    ElementCore::ElementCore(Document& document, OwnerPtr<ElementRecord> record, Kind kind, bool transient)
        : m_pDocument(&document), m_record(std::move(record)), m_kind(kind), m_transient(transient)
    {
    }

    ElementCore::~ElementCore()
    {
        // The tracked objects hold the address of m_route, which dies with this element, so the
        // routes are cleared first. An element that was never adopted has handed out no route.
        if (m_adopted)
        {
            Untrack(m_component.get());
            m_record->SetChangeNoticeRoute(nullptr);
        }
    }

    void ElementCore::Adopt(const ElementId& id)
    {
        // The order matters. The id is written while the record has no route from this element,
        // the route is filled in before its address is handed out, and m_adopted is set before
        // Track, which does nothing without it.
        m_record->InitializeId(id);
        m_adopted = true;
        m_route.pDocument = m_pDocument;
        m_route.elementId = id;
        // The record keeps a pointer to this member, not a copy, so the element must stay at the
        // same address from here on.
        m_record->SetChangeNoticeRoute(&m_route);
        // Picks up a component that was set before adoption. Objects held by derived classes are
        // not picked up here, so those must be attached after adoption to be routed.
        Track(m_component.get());
    }

    void ElementCore::Track(const IObject* pObject)
    {
        // Does nothing before adoption, since the route has neither document nor id by then.
        if (m_adopted)
            SetChangeNoticeRoute(pObject, &m_route);
    }

    void ElementCore::Untrack(const IObject* pObject) { SetChangeNoticeRoute(pObject, nullptr); }

    void ElementCore::SetShape(OwnerPtr<IGraphicsElementShape> shape)
    {
        m_record->SetShape(std::move(shape));
        // An element outside the document's care has no slot to refresh yet. The component's cache
        // is dropped in both cases.
        if (m_adopted)
            m_pDocument->RefreshSlot(*this);
        if (m_component)
            m_component->InvalidateCache();
    }

    // Replaces the view-specific component, or removes it when given null. The component comes by
    // value, so one that is refused is not handed back to the caller.
    bool ElementCore::SetComponent(OwnerPtr<IElementViewSpecificShapeComponent> component)
    {
        if (!DrawsShape())
        {
            VARO_DEBUG_WARN(L"an element that draws nothing takes no view-specific shape component");
            return false;
        }
        // Must come before the assignment, which gives up the old component; afterwards its
        // pointer could no longer be used to clear the route.
        Untrack(m_component.get());
        m_component = std::move(component);
        if (m_component)
        {
            m_component->SetOwnerElement(&Element());
            Track(m_component.get());
        }
        // Runs for a null component too, so that the document also learns of a removal.
        if (m_adopted)
            m_pDocument->RefreshSlot(*this);
        return true;
    }

    // Accepting only a GenericElementRecord here is what makes the unchecked cast in
    // GetExternalObjectClassGuid valid. The other element classes rely on their constructors in
    // the same way.
    GenericElement::GenericElement(Document& document, OwnerPtr<GenericElementRecord> record, bool transient)
        : ElementOf(document, OwnerPtr<ElementRecord>(std::move(record)), Kind::Generic, transient)
    {
    }

    // The external object belongs to this class, so the base destructor cannot clear its route. It
    // is done here, while both the object and m_route still exist.
    GenericElement::~GenericElement() { Untrack(m_externalObject.get()); }

    GUID GenericElement::GetExternalObjectClassGuid() const
    {
        return static_cast<const GenericElementRecord&>(GetRecord()).GetExternalObjectClassGuid();
    }

    // Null is accepted and leaves the element without an external object. The old object is
    // detached before the assignment gives it up, and the new one learns its owner before its
    // changes are routed.
    void GenericElement::SetExternalObject(OwnerPtr<IExternalObject> externalObject)
    {
        Untrack(m_externalObject.get());
        m_externalObject = std::move(externalObject);
        if (m_externalObject)
        {
            m_externalObject->SetOwnerElement(this);
            Track(m_externalObject.get());
        }
    }

    GraphicsStyle::GraphicsStyle(Document& document, OwnerPtr<GraphicsStyleRecord> record, bool transient)
        : ElementOf(document, OwnerPtr<ElementRecord>(std::move(record)), Kind::Style, transient)
    {
    }
    GraphicsStyle::~GraphicsStyle() = default;

    OwnerPtr<IGraphicsStyleData> GraphicsStyle::GetGraphicsStyleData() const
    {
        // Builds a new data object on each call, so editing the result changes nothing until it is
        // passed to SetGraphicsStyleData. It is empty if memory runs out.
        return static_cast<const GraphicsStyleRecord&>(GetRecord()).GetData();
    }

    bool GraphicsStyle::SetGraphicsStyleData(const IGraphicsStyleData* pStyleData)
    {
        if (!pStyleData)
        {
            VARO_DEBUG_WARN(L"the style data is null");
            return false;
        }
        // The record copies the values and sends the notices itself, so the caller keeps its data
        // object and nothing more has to be announced here.
        static_cast<GraphicsStyleRecord&>(GetRecordFw()).SetData(*pStyleData);
        return true;
    }

    GraphicsMaterial::GraphicsMaterial(Document& document, OwnerPtr<GraphicsMaterialRecord> record, bool transient)
        : ElementOf(document, OwnerPtr<ElementRecord>(std::move(record)), Kind::Material, transient)
    {
    }
    GraphicsMaterial::~GraphicsMaterial() = default;

    std::wstring GraphicsMaterial::GetName() const
    {
        return static_cast<const GraphicsMaterialRecord&>(GetRecord()).GetName();
    }
    void GraphicsMaterial::SetName(const std::wstring& name)
    {
        static_cast<GraphicsMaterialRecord&>(GetRecordFw()).SetName(name);
    }
    OwnerPtr<IGraphicsMaterialData> GraphicsMaterial::GetGraphicsMaterialData() const
    {
        // As with styles, the result is a detached copy and may be empty.
        return static_cast<const GraphicsMaterialRecord&>(GetRecord()).GetData();
    }
    bool GraphicsMaterial::SetGraphicsMaterialData(const IGraphicsMaterialData* pMaterialData)
    {
        if (!pMaterialData)
        {
            VARO_DEBUG_WARN(L"the material data is null");
            return false;
        }
        static_cast<GraphicsMaterialRecord&>(GetRecordFw()).SetData(*pMaterialData);
        return true;
    }

    ModelView::ModelView(Document& document, OwnerPtr<ModelViewRecord> record, bool transient)
        : ElementOf(document, OwnerPtr<ElementRecord>(std::move(record)), Kind::ModelView, transient)
    {
    }

    ModelView::~ModelView()
    {
        // Each entry carries a pointer to m_route of the base, so all of them are detached before
        // the map and then the base are destroyed.
        for (const auto& entry : m_data)
            Untrack(entry.second.get());
    }

    namespace
    {
        // These two helpers cast without a check, so they may be called only with a ModelView,
        // whose constructor guarantees the record type.
        const ModelViewRecord& ViewRecord(const ElementCore& element)
        {
            return static_cast<const ModelViewRecord&>(element.GetRecord());
        }
        ModelViewRecord& ViewRecordFw(ElementCore& element) { return static_cast<ModelViewRecord&>(element.GetRecordFw()); }
    }

    std::wstring ModelView::GetName() const { return ViewRecord(*this).GetName(); }
    void ModelView::SetName(const std::wstring& name) { ViewRecordFw(*this).SetName(name); }
    BuiltInViewType ModelView::GetViewType() const { return ViewRecord(*this).GetViewType(); }
    Vector3d ModelView::GetCameraOrigin() const { return ViewRecord(*this).GetCameraOrigin(); }
    Vector3d ModelView::GetCameraViewDirection() const { return ViewRecord(*this).GetCameraViewDirection(); }
    Vector3d ModelView::GetCameraUpDirection() const { return ViewRecord(*this).GetCameraUpDirection(); }
    void ModelView::SetCamera(const Vector3d& origin, const Vector3d& viewDirection, const Vector3d& upDirection)
    {
        ViewRecordFw(*this).SetCamera(origin, viewDirection, upDirection);
    }

    const IExternalData* ModelView::GetExternalData(const std::wstring& key) const
    {
        auto it = m_data.find(key);
        // The map keeps ownership, so the pointer holds only until the key is set again or
        // deleted, or the view is destroyed.
        return it == m_data.end() ? nullptr : it->second.get();
    }

    IExternalData* ModelView::GetExternalDataFw(const std::wstring& key)
    {
        // Uses find because the index operator would add an empty entry for an unknown key.
        auto it = m_data.find(key);
        return it == m_data.end() ? nullptr : it->second.get();
    }

    bool ModelView::SetExternalData(const std::wstring& key, OwnerPtr<IExternalData> data)
    {
        // Refusing null data keeps the map free of empty entries. Removing data is the job of
        // DeleteExternalData.
        if (key.empty() || !data)
        {
            VARO_DEBUG_WARN(L"external data needs a key and an object");
            return false;
        }
        // For a new key this makes an empty slot, and Untrack accepts its null pointer. For a
        // known key the old object is detached before the next line replaces it.
        OwnerPtr<IExternalData>& slot = m_data[key];
        Untrack(slot.get());
        slot = std::move(data);
        // From here on the object must be reached through slot, since data has been moved from.
        slot->SetOwnerElement(this);
        Track(slot.get());
        return true;
    }

    bool ModelView::DeleteExternalData(const std::wstring& key)
    {
        auto it = m_data.find(key);
        if (it == m_data.end())
            return false;
        // The route is cleared before the erase, which destroys the object.
        Untrack(it->second.get());
        m_data.erase(it);
        return true;
    }

    std::vector<std::wstring> ModelView::GetExternalDataKeys() const
    {
        // Returns copies of the keys, so a caller can delete entries while walking the list.
        std::vector<std::wstring> keys;
        keys.reserve(m_data.size());
        for (const auto& entry : m_data)
            keys.push_back(entry.first);
        return keys;
    }

    namespace
    {
        bool IsTransient(ElementCreationOptions options) { return options == ElementCreationOptions::Transient; }
    }

    IGenericElement* IGenericElement::Create(IDocument* pDocument, OwnerPtr<IExternalObject> externalObject,
                                             const GUID& classGuid, ElementCreationOptions options,
                                             const GUID& categoryGuid, bool canBeSelected)
    {
        // The result of the conversion is tested, not the argument, before the document is used.
        Document* pDoc = Document::From(pDocument);
        if (!pDoc)
        {
            VARO_DEBUG_WARN(L"the document is null");
            return nullptr;
        }
        try
        {
            OwnerPtr<GenericElementRecord> record(new GenericElementRecord());
            // The record is filled before an element wraps it, so these values are set before any
            // route exists and are not reported as changes.
            record->InitializeExternalObjectClassGuid(classGuid);
            record->InitializeStatus(UniIdentity(categoryGuid), canBeSelected);
            // The element goes to the document as an owning pointer, and what comes back is a
            // plain pointer that the caller must not delete.
            GenericElement* pElement = pDoc->AddNewElement(
                OwnerPtr<GenericElement>(new GenericElement(*pDoc, std::move(record), IsTransient(options))));
            // Attached only after the element was added, because Track needs an adopted element
            // and Adopt does not route external objects.
            pElement->SetExternalObject(std::move(externalObject));
            return pElement;
        }
        catch (...)
        {
            // No exception leaves this function: a failure of any kind in the block gives the
            // warning and a null result.
            VARO_DEBUG_WARN_OUT_OF_MEMORY();
            return nullptr;
        }
    }

    IGraphicsStyle* IGraphicsStyle::Create(IDocument* pDocument, ElementCreationOptions options)
    {
        Document* pDoc = Document::From(pDocument);
        if (!pDoc)
        {
            VARO_DEBUG_WARN(L"the document is null");
            return nullptr;
        }
        try
        {
            // The record's constructor already fills in the default style, so nothing has to be
            // initialized before the element is added.
            OwnerPtr<GraphicsStyleRecord> record(new GraphicsStyleRecord());
            return pDoc->AddNewElement(
                OwnerPtr<GraphicsStyle>(new GraphicsStyle(*pDoc, std::move(record), IsTransient(options))));
        }
        catch (...)
        {
            VARO_DEBUG_WARN_OUT_OF_MEMORY();
            return nullptr;
        }
    }

    IGraphicsMaterial* IGraphicsMaterial::Create(IDocument* pDocument, ElementCreationOptions options,
                                                 const std::wstring& name)
    {
        Document* pDoc = Document::From(pDocument);
        if (!pDoc)
        {
            VARO_DEBUG_WARN(L"the document is null");
            return nullptr;
        }
        try
        {
            OwnerPtr<GraphicsMaterialRecord> record(new GraphicsMaterialRecord());
            // The name is set on the bare record, before the element exists.
            record->InitializeName(name);
            return pDoc->AddNewElement(
                OwnerPtr<GraphicsMaterial>(new GraphicsMaterial(*pDoc, std::move(record), IsTransient(options))));
        }
        catch (...)
        {
            VARO_DEBUG_WARN_OUT_OF_MEMORY();
            return nullptr;
        }
    }

    IModelView* IModelView::Create(IDocument* pDocument, const std::wstring& name, BuiltInViewType viewType)
    {
        Document* pDoc = Document::From(pDocument);
        if (!pDoc)
        {
            VARO_DEBUG_WARN(L"the document is null");
            return nullptr;
        }
        try
        {
            OwnerPtr<ModelViewRecord> record(new ModelViewRecord());
            record->Initialize(name, viewType);
            // Views take no creation options and are created as non-transient.
            return pDoc->AddNewElement(OwnerPtr<ModelView>(new ModelView(*pDoc, std::move(record), false)));
        }
        catch (...)
        {
            VARO_DEBUG_WARN_OUT_OF_MEMORY();
            return nullptr;
        }
    }

    // Registers the element's id under the given identity in its document. It returns false, with
    // a warning, for a null element, an element in no document, an invalid identity or a refused
    // registration.
    bool ElementUtils::MakeElementUnique(IElement* pElement, const UniIdentity& uid)
    {
        if (!pElement || !pElement->GetDocument())
        {
            VARO_DEBUG_WARN(L"the element is null or in no document");
            return false;
        }
        if (!uid.IsValid())
        {
            VARO_DEBUG_WARN(L"a unique element needs a valid identity");
            return false;
        }
        Document* pDoc = Document::From(pElement->GetDocument());
        // The document decides whether the identity is free, and its refusal is passed on as
        // false.
        if (!pDoc->RegisterUnique(uid, pElement->GetElementId()))
        {
            VARO_DEBUG_WARN(L"another element is registered under this identity already");
            return false;
        }
        return true;
    }
}
