/*
 * Holds a document in memory and provides the static entry points that create documents, edit
 * modes and categories. Elements sit in m_elements, with m_handles and m_slots parallel to it, and
 * m_index turns an id into the shared position, so inserting, deleting and compacting must change
 * them together. Deletion leaves null holes until Compact squeezes them out, which is why walks
 * over the elements test for null. Edits and deletions first ask the behaviour of the top edit
 * mode on the active stack. Drawing reads the cached slots, while picking reads the elements
 * themselves.
 */
#include "Document.h"

#include "DevServiceMacros.h"
#include "IElementParentReporter.h"

#include <algorithm>

namespace varo
{
    // The behaviour is given the address of m_route, a member of this object, so an EditMode must
    // stay where it was built. The document therefore holds each one through an OwnerPtr.
    EditMode::EditMode(Document& document, OwnerPtr<IEditModeBehavior> behavior)
        : m_pDocument(&document), m_behavior(std::move(behavior))
    {
        m_route.pDocument = m_pDocument;
        // An edit mode is not an element, so its notices carry the invalid id.
        m_route.elementId = ElementId::InvalidID;
        SetChangeNoticeRoute(m_behavior.get(), &m_route);
    }

    // The route is taken away before the members go, so the behaviour does not keep a pointer to a
    // destroyed m_route.
    EditMode::~EditMode() { SetChangeNoticeRoute(m_behavior.get(), nullptr); }

    IDocument* EditMode::GetDocument() const { return m_pDocument; }

    // Adds an id or moves a known one to a new position. The dense form is a vector indexed by id
    // that holds position + 1, with 0 for no entry; the sparse form is a map that holds the plain
    // position.
    void ElementIndex::Set(int64_t id, size_t position)
    {
        // Asked before anything is written, because afterwards the id would be found and m_count
        // would miss it.
        const bool isNew = Find(id) == npos;
        if (m_isDense)
        {
            const uint64_t size = uint64_t(id) + 1;
            // The dense vector may have up to four entries per id plus 65536. In an empty index id
            // 65539 needs 65540 entries, which is just the limit, while id 65540 turns the index
            // sparse. A position of UINT32_MAX would wrap to 0 when 1 is added and read as no
            // entry.
            if (size > 4 * (uint64_t(m_count) + 1) + 65536 || position >= UINT32_MAX)
                MakeSparse();
        }
        if (m_isDense)
        {
            if (uint64_t(id) >= m_dense.size())
            {
                // Capacity at least doubles, so adding rising ids one by one does not reallocate
                // each time. With a capacity of 64, id 100 reserves 128 entries and the resize
                // then makes 101 of them, the new ones 0.
                if (uint64_t(id) >= m_dense.capacity())
                    m_dense.reserve(std::max<size_t>(size_t(id) + 1, m_dense.capacity() * 2));
                m_dense.resize(size_t(id) + 1, 0);
            }
            m_dense[size_t(id)] = static_cast<uint32_t>(position + 1);
        }
        else
            m_sparse[id] = position;
        if (isNew)
            ++m_count;
    }

    void ElementIndex::Erase(int64_t id)
    {
        // An unknown id must stop here, or m_count would drop without an entry going. Past this
        // test a dense id is also known to lie inside the vector.
        if (Find(id) == npos)
            return;
        if (m_isDense)
            m_dense[size_t(id)] = 0;
        else
            m_sparse.erase(id);
        --m_count;
    }

    // Moves the entries to the map, taking off the 1 that the dense form adds. Nothing switches
    // back, so an index that has become sparse stays sparse.
    void ElementIndex::MakeSparse()
    {
        for (size_t id = 0; id < m_dense.size(); ++id)
        {
            if (m_dense[id])
                m_sparse.emplace(int64_t(id), size_t(m_dense[id]) - 1);
        }
        m_dense.clear();
        // clear alone would keep the capacity, and giving up that memory is the point of the
        // change.
        m_dense.shrink_to_fit();
        m_isDense = false;
    }

    Document::Document(std::wstring name) : m_name(std::move(name)) {}

    // Modes that are still active go without a call to EndEditing.
    Document::~Document()
    {
        // Edit modes first: their behaviours may look at elements while they go.
        m_activeStack.clear();
        m_editModes.clear();
        m_selection.clear();
        // Elements are destroyed one at a time, the last added first; resetting an entry that is
        // already a hole does nothing.
        for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it)
            *it = nullptr;
    }

    // Gives null for a null pointer and for an IDocument that is not a Document, so callers test
    // the result once for both.
    Document* Document::From(IDocument* pDocument) { return dynamic_cast<Document*>(pDocument); }
    const Document* Document::From(const IDocument* pDocument) { return dynamic_cast<const Document*>(pDocument); }

    namespace
    {
        // Room for one more, so that the push_back after it cannot fail.
        template <class T> void ReserveOneMore(std::vector<T>& list)
        {
            // Grows only when full: an empty list without capacity gets room for 16, and a full
            // list of 16 gets room for 32. Doubling keeps the average cost of an insertion
            // constant.
            if (list.size() == list.capacity())
                list.reserve(list.empty() ? 16 : list.size() * 2);
        }
    } // namespace

    // Puts the element at the end of the three parallel lists. It checks neither the element nor
    // the id, so callers must pass a non-null element and an id not yet in the index.
    void Document::Insert(OwnerPtr<ElementCore> element, const ElementId& id)
    {
        // Everything that allocates comes first: running out of memory leaves the document as it
        // was (the element is then destroyed by the caller).
        ReserveOneMore(m_handles);
        ReserveOneMore(m_slots);
        ReserveOneMore(m_elements);
        // The position is the size before the push_back calls below, which is where all three
        // lists will place the element.
        m_index.Set(id.AsInt64(), m_elements.size());
        element->Adopt(id);
        m_handles.push_back(&element->Element());
        m_slots.push_back(MakeSlot(*element));
        // The move comes last because the lines above still read through element.
        m_elements.push_back(std::move(element));
        ++m_liveCount;
    }

    // Takes elements in ascending id order, gaps allowed. After id 7 m_nextId is 8: then 6 is
    // refused as too low, 7 because the index has it, and 9 is taken and makes m_nextId 10.
    bool Document::AddOpenedElement(OwnerPtr<ElementCore> element, const ElementId& id)
    {
        if (!element || !id.IsValid() || id.AsInt64() < m_nextId - 1 || m_index.Find(id.AsInt64()) != ElementIndex::npos)
            return false;
        // The list must stay sorted by id, so the new id has to be above that of the last element.
        // A hole at the end has no id to compare and passes.
        if (!m_elements.empty() && m_elements.back() && m_elements.back()->GetId().AsInt64() >= id.AsInt64())
            return false;
        Insert(std::move(element), id);
        // Moved on only after Insert returned, so an exception there leaves the next id as it was.
        m_nextId = id.AsInt64() + 1;
        return true;
    }

    // A deleted id is no longer in the index, so it gives null just like an id that was not used.
    ElementCore* Document::FindCore(const ElementId& id) const
    {
        const size_t position = m_index.Find(id.AsInt64());
        return position == ElementIndex::npos ? nullptr : m_elements[position].get();
    }

    const IElement* Document::GetElement(const ElementId& id) const
    {
        const size_t position = m_index.Find(id.AsInt64());
        return position == ElementIndex::npos ? nullptr : m_handles[position];
    }

    IElement* Document::GetElementFw(const ElementId& id)
    {
        const size_t position = m_index.Find(id.AsInt64());
        return position == ElementIndex::npos ? nullptr : m_handles[position];
    }

    // Caches the raw shape and component pointers so that drawing need not ask each element. An
    // element that draws no shape gets a default slot.
    Document::Slot Document::MakeSlot(ElementCore& element)
    {
        Slot slot;
        if (element.DrawsShape())
        {
            slot.pShape = element.GetShape();
            slot.pComponent = element.GetComponent();
        }
        return slot;
    }

    // Must run after an element's shape or component is replaced, since DrawModelView would
    // otherwise follow the old pointers. An element not yet in the index is skipped; Insert makes
    // its slot.
    void Document::RefreshSlot(ElementCore& element)
    {
        const size_t position = m_index.Find(element.GetId().AsInt64());
        if (position != ElementIndex::npos)
            m_slots[position] = MakeSlot(element);
    }

    std::vector<ElementId> Document::GetAllElementIds() const
    {
        std::vector<ElementId> ids;
        // m_liveCount leaves out the holes, so it is the exact number of ids to come.
        ids.reserve(m_liveCount);
        for (const auto& element : m_elements)
        {
            if (element)
                ids.push_back(element->GetId());
        }
        return ids;
    }

    std::vector<const IModelView*> Document::GetModelViews() const
    {
        std::vector<const IModelView*> views;
        for (const auto& element : m_elements)
        {
            if (element && element->AsModelView())
                views.push_back(element->AsModelView());
        }
        return views;
    }

    bool Document::RegisterUnique(const UniIdentity& uid, const ElementId& id)
    {
        auto result = m_unique.emplace(uid, id);
        // Registering the same pair again succeeds. An identity already held by another element
        // keeps its first id, and the call returns false.
        return result.second || result.first->second == id;
    }

    const IElement* Document::GetUniqueElementByUid(const UniIdentity& uid) const
    {
        auto it = m_unique.find(uid);
        return it == m_unique.end() ? nullptr : GetElement(it->second);
    }

    IElement* Document::GetUniqueElementByUidFw(const UniIdentity& uid)
    {
        auto it = m_unique.find(uid);
        return it == m_unique.end() ? nullptr : GetElementFw(it->second);
    }

    // Categories.

    const ICategory* Document::GetCategory(const UniIdentity& uid) const
    {
        auto it = m_categories.find(uid);
        return it == m_categories.end() ? nullptr : it->second.get();
    }

    // A refused category is destroyed with the parameter, so a caller cannot use it after a false
    // result.
    bool Document::AddCategory(OwnerPtr<ICategory> category)
    {
        if (!category)
        {
            VARO_DEBUG_WARN(L"the category is null");
            return false;
        }
        const UniIdentity uid = category->GetUniIdentity();
        if (m_categories.count(uid))
        {
            VARO_DEBUG_WARN(L"a category with this identity is in the library already");
            return false;
        }
        m_categories.emplace(uid, std::move(category));
        return true;
    }

    // Returns the category the library holds, which is the earlier one when the identity is taken;
    // the one passed in is then destroyed. Callers must go on with the returned pointer.
    const ICategory* Document::AddCategoryIfAbsent(OwnerPtr<ICategory> category)
    {
        if (!category)
        {
            VARO_DEBUG_WARN(L"the category is null");
            return nullptr;
        }
        const UniIdentity uid = category->GetUniIdentity();
        auto it = m_categories.find(uid);
        if (it == m_categories.end())
            it = m_categories.emplace(uid, std::move(category)).first;
        return it->second.get();
    }

    std::vector<const ICategory*> Document::GetAllCategories() const
    {
        std::vector<const ICategory*> categories;
        categories.reserve(m_categories.size());
        for (const auto& entry : m_categories)
            categories.push_back(entry.second.get());
        return categories;
    }

    // Category styles.

    ElementId Document::GetGraphicsStyleIdByCategoryUid(const UniIdentity& categoryUid) const
    {
        auto it = m_categoryStyles.find(categoryUid);
        return it == m_categoryStyles.end() ? ElementId::InvalidID : it->second;
    }

    // Ties an existing style to a category, so the style element must be in the document first. A
    // category that has a style keeps it, and the result is false.
    bool Document::SetCategoryStyle(const UniIdentity& uid, const ElementId& styleId)
    {
        const ElementCore* pStyle = FindCore(styleId);
        if (!uid.IsValid() || !pStyle || pStyle->GetKind() != ElementCore::Kind::Style)
            return false;
        return m_categoryStyles.emplace(uid, styleId).second;
    }

    ElementId Document::CreateGraphicsStyleForCategory(const UniIdentity& categoryUid,
                                                       const IGraphicsStyleData* pStyleData)
    {
        if (!categoryUid.IsValid() || !pStyleData)
        {
            VARO_DEBUG_WARN(L"a category style needs a valid category identity and style data");
            return ElementId::InvalidID;
        }
        // Tested before the style is created, so that a refused call adds no element to the
        // document.
        if (m_categoryStyles.count(categoryUid))
        {
            VARO_DEBUG_WARN(L"the category has a graphics style already");
            return ElementId::InvalidID;
        }
        IGraphicsStyle* pStyle = IGraphicsStyle::Create(this, ElementCreationOptions::Normal);
        if (!pStyle)
            return ElementId::InvalidID;
        pStyle->SetGraphicsStyleData(pStyleData);
        // DeleteElements removes this entry with its style, after which the category can be given
        // a new one.
        m_categoryStyles.emplace(categoryUid, pStyle->GetElementId());
        return pStyle->GetElementId();
    }

    // Edit modes.

    EditMode* Document::AddEditMode(OwnerPtr<IEditModeBehavior> behavior)
    {
        // Growing the list moves the owning pointers and not the modes, so the returned pointer
        // holds until the mode is deleted or the document goes.
        m_editModes.push_back(OwnerPtr<EditMode>(new EditMode(*this, std::move(behavior))));
        return m_editModes.back().get();
    }

    namespace
    {
        template <class Modes>
        EditMode* FindMode(const Modes& modes, const IEditMode* pEditMode)
        {
            for (const auto& mode : modes)
            {
                // Only addresses are compared. The pointer passed in is not read, so one from
                // another document simply finds nothing.
                if (mode.get() == pEditMode)
                    return mode.get();
            }
            return nullptr;
        }
    }

    bool Document::ActivateEditMode(IEditMode* pEditMode)
    {
        EditMode* pMode = FindMode(m_editModes, pEditMode);
        if (!pMode || pMode->IsActive())
        {
            VARO_DEBUG_WARN(L"the edit mode is not an inactive edit mode of this document");
            return false;
        }
        // The behaviour is asked before the mode joins the stack, so during StartEditing the
        // former top is still the active one. WasActive is false until an activation has
        // succeeded; a refusal changes nothing in the mode or the stack.
        if (!pMode->GetEditModeBehaviorFw()->StartEditing(this, pMode->WasActive()))
            return false;
        pMode->SetActive(true);
        pMode->SetWasActive();
        m_activeStack.push_back(pMode);
        return true;
    }

    bool Document::DeactivateTopEditMode()
    {
        if (m_activeStack.empty())
            return false;
        EndActiveEditMode(m_activeStack.back());
        return true;
    }

    bool Document::DeactivateEditMode(IEditMode* pEditMode)
    {
        // Any mode on the stack can be ended, not just the top; those above it stay active.
        auto it = std::find(m_activeStack.begin(), m_activeStack.end(), pEditMode);
        if (!pEditMode || it == m_activeStack.end())
        {
            VARO_DEBUG_WARN(L"the edit mode is not an active edit mode of this document");
            return false;
        }
        EndActiveEditMode(*it);
        return true;
    }

    void Document::EndActiveEditMode(EditMode* pMode)
    {
        // EndEditing runs while the edit mode is still on the stack, as it always has for the top;
        // the stack is searched again afterwards in case EndEditing changed it.
        pMode->GetEditModeBehaviorFw()->EndEditing(this);
        auto it = std::find(m_activeStack.begin(), m_activeStack.end(), pMode);
        if (it != m_activeStack.end())
            m_activeStack.erase(it);
        // Cleared only now, so the mode still counts as active while EndEditing runs.
        pMode->SetActive(false);
    }

    bool Document::DeleteEditMode(IEditMode* pEditMode)
    {
        EditMode* pMode = FindMode(m_editModes, pEditMode);
        if (!pMode)
            return false;
        // Ends modes from the top down until this one is inactive. With A, B and C stacked in that
        // order, deleting B ends C and then B, and A stays active.
        while (pMode->IsActive())
            DeactivateTopEditMode();
        // Looked up afresh because EndEditing has been handed the document in between, and an
        // earlier position might no longer hold.
        m_editModes.erase(std::find_if(m_editModes.begin(), m_editModes.end(),
                                       [pMode](const OwnerPtr<EditMode>& mode) { return mode.get() == pMode; }));
        return true;
    }

    std::vector<IEditMode*> Document::GetEditModes() const
    {
        std::vector<IEditMode*> modes;
        for (const auto& mode : m_editModes)
            modes.push_back(mode.get());
        return modes;
    }

    // Host edits.

    bool Document::IsEditableCore(const ElementCore& element) const
    {
        const EditMode* pTop = GetTopActive();
        // Only the top active mode decides; modes below it are not asked. With no active mode
        // every element is editable.
        return !pTop || pTop->GetEditModeBehavior()->IsElementEditable(&element.Element());
    }

    bool Document::IsElementEditable(const ElementId& id) const
    {
        const ElementCore* p = FindCore(id);
        return p && IsEditableCore(*p);
    }

    // Runs the edit and then lets the element's external object finish. A missing or locked
    // element returns false before the callback is called.
    bool Document::EditElement(const ElementId& id, const std::function<void(IElement&)>& edit)
    {
        ElementCore* p = FindCore(id);
        if (!p)
            return false;
        if (!IsEditableCore(*p))
        {
            VARO_DEBUG_WARN(L"the active edit mode does not let this element be edited");
            return false;
        }
        // The callback must leave this element in the document, because p is read again below. An
        // empty function is allowed, and FinishEditing still runs.
        if (edit)
            edit(p->Element());
        if (IExternalObject* pObject = p->GetExternalObjectPtr())
            pObject->FinishEditing();
        return true;
    }

    namespace
    {
        // Whether any reported parent is among the ids.
        class ParentMatcher final : public IElementParentReporter
        {
        public:
            explicit ParentMatcher(const std::set<ElementId>& ids) : m_ids(ids) {}
            // A hit is kept whatever is reported later and is not reset, so each object asked
            // needs its own matcher.
            void ReportParent(const ElementId& id) override { m_hit = m_hit || m_ids.count(id) != 0; }
            bool Hit() const { return m_hit; }

        private:
            const std::set<ElementId>& m_ids;
            bool m_hit = false;
        };
    }

    // Deletes all the ids or none: they are all checked first. Then the dependents are collected,
    // the elements are removed, and the dependents are told last, when the lookups no longer find
    // the deleted ids.
    bool Document::DeleteElements(const std::set<ElementId>& ids)
    {
        for (const ElementId& id : ids)
        {
            const ElementCore* p = FindCore(id);
            if (!p)
            {
                VARO_DEBUG_WARN(L"no element has the id " + std::to_wstring(id.AsInt64()));
                return false;
            }
            if (!IsEditableCore(*p))
            {
                VARO_DEBUG_WARN(L"the active edit mode does not let element " + std::to_wstring(id.AsInt64()) +
                                L" be deleted");
                return false;
            }
        }
        if (ids.empty())
            return true;

        // Who depends on a deleted element, asked while everything is still there.
        std::vector<IExternalObject*> objects;
        // These lists hold plain pointers. They survive Compact because it moves the owning
        // pointers and leaves the objects where they are.
        std::vector<IExternalData*> data;
        std::vector<IEditModeBehavior*> behaviors;
        for (const auto& element : m_elements)
        {
            // An element that is itself being deleted is left out, since its object will be gone
            // by the time the others are told.
            if (!element || ids.count(element->GetId()))
                continue;
            if (IExternalObject* pObject = element->GetExternalObjectPtr())
            {
                ParentMatcher matcher(ids);
                pObject->ReportParents(matcher);
                if (matcher.Hit())
                    objects.push_back(pObject);
            }
            if (ModelView* pView = element->AsModelView())
            {
                for (const auto& entry : pView->GetAllExternalData())
                {
                    ParentMatcher matcher(ids);
                    entry.second->ReportParents(matcher);
                    if (matcher.Hit())
                        data.push_back(entry.second.get());
                }
            }
        }
        for (const auto& mode : m_editModes)
        {
            ParentMatcher matcher(ids);
            mode->GetEditModeBehavior()->ReportParents(this, matcher);
            if (matcher.Hit())
                behaviors.push_back(mode->GetEditModeBehaviorFw());
        }

        for (const ElementId& id : ids)
        {
            const size_t position = m_index.Find(id.AsInt64());
            // Held until the end of the pass, so the element is destroyed only after its index
            // entry, handle, slot and references are gone.
            OwnerPtr<ElementCore> doomed = std::move(m_elements[position]);
            m_handles[position] = nullptr;
            m_slots[position] = Slot();
            m_index.Erase(id.AsInt64());
            --m_liveCount;
            m_selection.erase(id);
            // Several identities may lead to the same element, so the whole map is searched. erase
            // returns the next entry, which keeps the loop going after a removal.
            for (auto u = m_unique.begin(); u != m_unique.end();)
                u = u->second == id ? m_unique.erase(u) : std::next(u);
            for (auto s = m_categoryStyles.begin(); s != m_categoryStyles.end();)
                s = s->second == id ? m_categoryStyles.erase(s) : std::next(s);
        }
        Compact();

        for (IExternalObject* pObject : objects)
            pObject->UpdateForWeakParentDeletion(ids);
        for (IExternalData* pData : data)
            pData->UpdateForWeakParentDeletion(ids);
        for (IEditModeBehavior* pBehavior : behaviors)
            pBehavior->UpdateForWeakParentDeletion(this, ids);
        return true;
    }

    void Document::Compact()
    {
        // Holes are squeezed out once they are half the vector, so a pass stays linear in the
        // live elements.
        if (m_elements.size() < 16 || m_liveCount * 2 > m_elements.size())
            return;
        // The new list gets its memory before the handles and slots are cleared, so running out of
        // memory here leaves the lists as they were. With 20 entries, 11 live ones stop at the
        // test above, while 10 are compacted.
        std::vector<OwnerPtr<ElementCore>> live;
        live.reserve(m_liveCount);
        m_handles.clear();
        m_slots.clear();
        for (auto& element : m_elements)
        {
            if (!element)
                continue;
            // live.size() is the element's new position, and the order is kept. The id is already
            // known, so the index count stays the same; with fewer ids left, though, this call may
            // turn the index sparse.
            m_index.Set(element->GetId().AsInt64(), live.size());
            m_handles.push_back(&element->Element());
            m_slots.push_back(MakeSlot(*element));
            live.push_back(std::move(element));
        }
        m_elements = std::move(live);
    }

    // Drawing, selection and picking.

    bool Document::OwnsModelView(const IModelView* pModelView) const
    {
        if (!pModelView)
            return false;
        const ElementCore* p = FindCore(pModelView->GetElementId());
        // The address is compared as well as the id, because a view of another document may have
        // the same id.
        return p && &p->Element() == pModelView;
    }

    size_t Document::DrawModelView(const IModelView* pModelView, IModelViewDrawSink& sink) const
    {
        if (!OwnsModelView(pModelView))
        {
            VARO_DEBUG_WARN(L"the model view is not one of this document's");
            return 0;
        }
        size_t drawn = 0;
        for (size_t i = 0; i < m_slots.size(); ++i)
        {
            const Slot& slot = m_slots[i];
            // A view-specific shape replaces the stored one. When none is created the element is
            // not drawn in this view, without falling back to slot.pShape. Holes have an empty
            // slot and match neither branch.
            if (slot.pComponent && slot.pComponent->IsSpecificInModelView(pModelView))
            {
                OwnerPtr<IGraphicsElementShape> shape = slot.pComponent->CreateViewSpecificElementShape(pModelView);
                if (shape)
                {
                    // The shape is destroyed at the end of this block, so the sink must not keep a
                    // reference to it.
                    sink.DrawShape(*m_handles[i], *shape);
                    ++drawn;
                }
            }
            else if (slot.pShape)
            {
                sink.DrawShape(*m_handles[i], *slot.pShape);
                ++drawn;
            }
        }
        return drawn;
    }

    bool Document::AddToSelection(const ElementId& id)
    {
        const ElementCore* p = FindCore(id);
        if (!p || !p->CanBeSelected())
            return false;
        // Adding an element that is already selected changes nothing and still returns true.
        m_selection.insert(id);
        return true;
    }

    std::vector<ElementId> Document::GetSelection() const
    {
        std::vector<ElementId> ids;
        for (const ElementId& id : m_selection)
        {
            const ElementCore* p = FindCore(id);
            // Asked again because an element may have stopped being selectable since it was added.
            // It is only left out of the result; its id stays in m_selection.
            if (p && p->CanBeSelected())
                ids.push_back(id);
        }
        return ids;
    }

    std::vector<ElementId> Document::PickElements(const IModelView* pModelView) const
    {
        std::vector<ElementId> ids;
        if (!OwnsModelView(pModelView))
        {
            VARO_DEBUG_WARN(L"the model view is not one of this document's");
            return ids;
        }
        for (const auto& element : m_elements)
        {
            if (!element || !element->DrawsShape() || !element->CanBeSelected())
                continue;
            const IElementViewSpecificShapeComponent* pComponent = element->GetComponent();
            // The && binds before the ?:, so the stored shape counts when there is no component or
            // when it is not specific for picking in this view. Otherwise the element is picked
            // only if a view-specific shape is really created.
            const bool picked = pComponent && pComponent->IsSpecificForPickInModelView(pModelView)
                                    ? !pComponent->CreateViewSpecificElementShape(pModelView).IsEmpty()
                                    : element->GetShape() != nullptr;
            if (picked)
                ids.push_back(element->GetId());
        }
        return ids;
    }

    // Change log.

    void Document::Log(DocumentChangeNotice::Kind kind, const ElementId& id, const NdbObject* pObject)
    {
        // The oldest notice makes room for the new one, so the log keeps the latest ones up to its
        // capacity.
        if (m_log.size() == ChangeLogCapacity())
            m_log.pop_front();
        DocumentChangeNotice notice;
        notice.kind = kind;
        notice.elementId = id;
        // The kind is read now and no pointer is kept, so a notice remains usable after its object
        // is gone. pObject must not be null.
        notice.objectKind = pObject->ObjectKind();
        m_log.push_back(notice);
    }

    std::vector<DocumentChangeNotice> Document::GetChangeLog() const
    {
        return std::vector<DocumentChangeNotice>(m_log.begin(), m_log.end());
    }

    // Entry points.

    OwnerPtr<IDocument> IDocument::CreateFamilyDocument(const std::wstring& name)
    try
    {
        return OwnerPtr<IDocument>(new Document(name));
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }

    // The document owns the new mode, so the caller must not delete the result. The behaviour is
    // used up even when the call fails.
    IEditMode* IEditMode::Create(IDocument* pDocument, OwnerPtr<IEditModeBehavior> behavior)
    {
        Document* pDoc = Document::From(pDocument);
        if (!pDoc || !behavior)
        {
            VARO_DEBUG_WARN(L"an edit mode needs a document and a behaviour");
            return nullptr;
        }
        try
        {
            return pDoc->AddEditMode(std::move(behavior));
        }
        catch (...)
        {
            VARO_DEBUG_WARN_OUT_OF_MEMORY();
            return nullptr;
        }
    }

    const IEditMode* IEditMode::Get(const IDocument* pDocument, const std::wstring& editModeType)
    {
        const Document* pDoc = Document::From(pDocument);
        if (!pDoc)
            return nullptr;
        // The modes are searched in order of creation, so the first of several with the same type
        // is returned.
        for (const auto& mode : pDoc->GetAllEditModes())
        {
            if (mode->GetEditModeType() == editModeType)
                return mode.get();
        }
        return nullptr;
    }

    IEditMode* IEditMode::Get(IDocument* pDocument, const std::wstring& editModeType)
    {
        // The cast to a const document selects the other overload; without it this function would
        // call itself. Taking const off again is allowed because the caller's document is not
        // const.
        return const_cast<IEditMode*>(Get(static_cast<const IDocument*>(pDocument), editModeType));
    }

    const IEditMode* IEditMode::GetTopActiveEditMode(const IDocument* pDocument)
    {
        const Document* pDoc = Document::From(pDocument);
        return pDoc ? pDoc->GetTopActive() : nullptr;
    }

    IEditMode* IEditMode::GetTopActiveEditMode(IDocument* pDocument)
    {
        Document* pDoc = Document::From(pDocument);
        return pDoc ? pDoc->GetTopActive() : nullptr;
    }

    ICategoryLibrary* ICategoryLibrary::Get(IDocument* pDocument)
    {
        if (!pDocument)
        {
            VARO_DEBUG_WARN(L"the document is null");
            return nullptr;
        }
        return pDocument->GetCategoryLibraryFw();
    }

    const ICategoryLibrary* ICategoryLibrary::Get(const IDocument* pDocument)
    {
        if (!pDocument)
        {
            VARO_DEBUG_WARN(L"the document is null");
            return nullptr;
        }
        return pDocument->GetCategoryLibrary();
    }

    // Only the category's own identity is checked; the parent's is passed on as given. The new
    // category belongs to the caller and is in no library until it is added to one.
    OwnerPtr<ICategory> ICategory::Create(const UniIdentity& uid, const UniIdentity& parentUid,
                                          const std::wstring& name, const std::wstring& displayName)
    {
        if (!uid.IsValid())
        {
            VARO_DEBUG_WARN(L"a category needs a valid identity");
            return {};
        }
        try
        {
            return OwnerPtr<ICategory>(new Category(uid, parentUid, name, displayName));
        }
        catch (...)
        {
            VARO_DEBUG_WARN_OUT_OF_MEMORY();
            return {};
        }
    }
}
