/*
 * Implements the doubles so that they answer from values given at creation and note the calls they
 * get in one list. The Make functions fill the stored properties and hand the object over as its
 * interface, after which the overrides read those properties and add log entries. ReportParents,
 * the view checks, the tester and the draw sink leave the log alone. The four stored classes are
 * registered while static objects are initialised, so tests can use them without any set-up call.
 */
#include "DocumentDoubles.h"

#include "IElement.h"
#include "IElementParentReporter.h"
#include "IModelView.h"
#include "IParameter.h"
#include "Made.h"

namespace varo::test
{
    namespace
    {
        const std::wstring& ModuleName()
        {
            // A local static is built on first use, so the name is ready even for a caller that
            // runs during static initialisation. The same goes for the group below.
            static const std::wstring s_name = L"DocumentTests";
            return s_name;
        }
        const GUID& ModuleGroup()
        {
            static const GUID s_group = {0xD0C00001, 0x7E57, 0x4A11, {0x8B, 0x17, 0x0C, 0x1A, 0x55, 0x00, 0x00, 0x09}};
            return s_group;
        }
    }

    // Each stored double needs its definition here as well as its AddNdbSchema call in
    // Registration, so a new one has to be added in both places.
    VARO_DEFINE_DB_CLASS(RecordingExternalObject, ModuleName(), ModuleGroup())
    VARO_DEFINE_DB_CLASS(RecordingExternalData, ModuleName(), ModuleGroup())
    VARO_DEFINE_DB_CLASS(RecordingBehavior, ModuleName(), ModuleGroup())
    VARO_DEFINE_DB_CLASS(RecordingShapeComponent, ModuleName(), ModuleGroup())

    namespace
    {
        struct Registration
        {
            Registration()
            {
                RecordingExternalObject::AddNdbSchema();
                RecordingExternalData::AddNdbSchema();
                RecordingBehavior::AddNdbSchema();
                RecordingShapeComponent::AddNdbSchema();
            }
        };
        // Constructing this object is what runs the registration, so it must stay although nothing
        // reads it.
        const Registration s_registration;

        // Joins the ids with commas in the order of the set: 3 and 7 become "3,7", and an empty
        // set becomes an empty text.
        std::wstring Ids(const std::set<ElementId>& ids)
        {
            std::wstring text;
            for (const ElementId& id : ids)
                text += (text.empty() ? L"" : L",") + std::to_wstring(id.AsInt64());
            return text;
        }
    }

    std::vector<std::wstring>& CallLog::Entries()
    {
        // One list for the whole process, without a lock, so the doubles have to be called from
        // one thread at a time. Entries stay until Clear is called.
        static std::vector<std::wstring> s_entries;
        return s_entries;
    }

    void CallLog::Add(const std::wstring& label, const wchar_t* operation) { Entries().push_back(label + L"." + operation); }

    std::vector<std::wstring> CallLog::Of(const std::wstring& label)
    {
        std::vector<std::wstring> entries;
        for (const std::wstring& entry : Entries())
        {
            // The dot is part of the comparison, so the label "a" finds "a.FinishEditing" but not
            // "ab.FinishEditing". A label that itself begins with "a." is found too, so labels in
            // one test should not extend each other that way.
            if (entry.compare(0, label.size() + 1, label + L".") == 0)
                entries.push_back(entry);
        }
        return entries;
    }

    RecordingExternalObject::RecordingExternalObject(const std::wstring& label, std::vector<ElementId> parents)
    {
        m_Label = label;
        // GetFW gives write access to the stored vector, while the readers below go through Get.
        m_Parents.GetFW() = std::move(parents);
    }

    OwnerPtr<IExternalObject> RecordingExternalObject::Make(const std::wstring& label, std::vector<ElementId> parents)
    {
        return OwnerPtr<IExternalObject>(new RecordingExternalObject(label, std::move(parents)));
    }

    // Takes any pointer, null included, and never refuses. The log entry does not say which
    // element came in; StoredOwner does.
    bool RecordingExternalObject::SetOwnerElement(IElement* pOwnerElement)
    {
        CallLog::Add(m_Label, L"SetOwnerElement");
        m_pOwnerElement = pOwnerElement;
        return true;
    }

    void RecordingExternalObject::UpdateForWeakParentDeletion(const std::set<ElementId>& deletedElementIds)
    {
        // The ids are part of the entry: label "x" with ids 3 and 7 gives
        // "x.UpdateForWeakParentDeletion(3,7)". CallLog::Of still finds it by its label.
        CallLog::Entries().push_back(m_Label + L".UpdateForWeakParentDeletion(" + Ids(deletedElementIds) + L")");
        // Replaced on each call, not added to. The stored parents are left as they are, so
        // ReportParents goes on naming the deleted ids.
        m_lastDeleted = deletedElementIds;
    }

    void RecordingExternalObject::ReportParents(IElementParentReporter& reporter) const
    {
        // Reports the ids in stored order, with duplicates if there are any.
        for (const ElementId& id : m_Parents.Get())
            reporter.ReportParent(id);
    }

    bool RecordingExternalObject::FinishEditing()
    {
        CallLog::Add(m_Label, L"FinishEditing");
        return true;
    }

    RecordingExternalData::RecordingExternalData(const std::wstring& label, std::vector<ElementId> parents)
    {
        m_Label = label;
        m_Parents.GetFW() = std::move(parents);
    }

    OwnerPtr<IExternalData> RecordingExternalData::Make(const std::wstring& label, std::vector<ElementId> parents)
    {
        return OwnerPtr<IExternalData>(new RecordingExternalData(label, std::move(parents)));
    }

    bool RecordingExternalData::SetOwnerElement(IElement* pOwnerElement)
    {
        CallLog::Add(m_Label, L"SetOwnerElement");
        m_pOwnerElement = pOwnerElement;
        return true;
    }

    void RecordingExternalData::UpdateForWeakParentDeletion(const std::set<ElementId>& deletedElementIds)
    {
        // The log entry is the only trace of the call; unlike the external object, this class
        // keeps no copy of the ids.
        CallLog::Entries().push_back(m_Label + L".UpdateForWeakParentDeletion(" + Ids(deletedElementIds) + L")");
    }

    void RecordingExternalData::ReportParents(IElementParentReporter& reporter) const
    {
        for (const ElementId& id : m_Parents.Get())
            reporter.ReportParent(id);
    }

    OwnerPtr<IParameter> RecordingExternalData::GetNativeParameter(int) const
    {
        // The index is ignored, so each request gets an invalid parameter.
        return Made(IParameter::CreateInvalidParameter());
    }

    OwnerPtr<IEditModeBehavior> RecordingBehavior::Make(const std::wstring& type, std::vector<ElementId> refused,
                                                        std::vector<ElementId> parents, bool refusesStart)
    {
        // Held by its concrete type first, because the properties set below are not reachable
        // through the interface.
        OwnerPtr<RecordingBehavior> behavior(new RecordingBehavior());
        behavior->m_Type = type;
        behavior->m_RefusesStart = Bool(refusesStart);
        behavior->m_Refused.GetFW() = std::move(refused);
        behavior->m_Parents.GetFW() = std::move(parents);
        // Ownership moves into the interface pointer, so behavior must not be used after this
        // line.
        return OwnerPtr<IEditModeBehavior>(std::move(behavior));
    }

    bool RecordingBehavior::IsElementEditable(const IElement* pElement) const
    {
        // Logged before the decision, so refused questions show up too. A null element is logged
        // as -1 and counts as editable, since the loop below skips it.
        CallLog::Entries().push_back(m_Type + L".IsElementEditable(" +
                                     std::to_wstring(pElement ? pElement->GetElementId().AsInt64() : -1) + L")");
        for (const ElementId& id : m_Refused.Get())
        {
            // With 5 as the only refused id, element 5 gets false and element 6 runs through the
            // loop and gets true.
            if (pElement && pElement->GetElementId() == id)
                return false;
        }
        return true;
    }

    bool RecordingBehavior::StartEditing(IDocument*, bool isRestarting)
    {
        // The attempt is logged even if the start is then refused, and a restart can be told from
        // a first start by its entry.
        CallLog::Add(m_Type, isRestarting ? L"StartEditing(restart)" : L"StartEditing");
        return !m_RefusesStart;
    }

    bool RecordingBehavior::EndEditing(IDocument*)
    {
        CallLog::Add(m_Type, L"EndEditing");
        return true;
    }

    void RecordingBehavior::ReportParents(IDocument*, IElementParentReporter& reporter) const
    {
        for (const ElementId& id : m_Parents.Get())
            reporter.ReportParent(id);
    }

    void RecordingBehavior::UpdateForWeakParentDeletion(IDocument*, const std::set<ElementId>& deletedElementIds)
    {
        CallLog::Entries().push_back(m_Type + L".UpdateForWeakParentDeletion(" + Ids(deletedElementIds) + L")");
    }

    OwnerPtr<IElementViewSpecificShapeComponent> RecordingShapeComponent::Make(const std::wstring& viewName,
                                                                               double marker, bool drawsNothing)
    {
        OwnerPtr<RecordingShapeComponent> component(new RecordingShapeComponent());
        component->m_ViewName = viewName;
        component->m_Marker = marker;
        component->m_DrawsNothing = Bool(drawsNothing);
        return OwnerPtr<IElementViewSpecificShapeComponent>(std::move(component));
    }

    bool RecordingShapeComponent::SetOwnerElement(IElement* pOwnerElement)
    {
        // This class has no label of its own, so all its instances log as "component" and their
        // entries cannot be told apart.
        CallLog::Add(L"component", L"SetOwnerElement");
        m_pOwner = pOwnerElement;
        return true;
    }

    bool RecordingShapeComponent::IsSpecificInModelView(const IModelView* pModelView) const
    {
        // Without a view the answer is no; otherwise the name has to match exactly.
        return pModelView && pModelView->GetName() == m_ViewName;
    }

    OwnerPtr<IGraphicsElementShape> RecordingShapeComponent::CreateViewSpecificElementShape(const IModelView*) const
    {
        // Logged before the check below, so a call that yields no shape still counts. The view is
        // not looked at here; choosing the right one is left to IsSpecificInModelView.
        CallLog::Add(L"component", L"CreateViewSpecificElementShape");
        // Without an owner there is no id to put on the shape, so the result is empty just as with
        // DrawsNothing.
        if (m_DrawsNothing || !m_pOwner)
            return {};
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        shape->SetElementId(m_pOwner->GetElementId());
        shape->SetPolylinePoints({Vector3d(m_Marker, 0, 0)});
        return shape;
    }

    bool RecordingShapeComponent::IsSpecificForPickInModelView(const IModelView* pModelView) const
    {
        // Picking follows the same rule as drawing, so the two cannot disagree about a view.
        return IsSpecificInModelView(pModelView);
    }

    void RecordingShapeComponent::InvalidateCache() { CallLog::Add(L"component", L"InvalidateCache"); }

    bool RecordingTester::TestPath(const GraphicsNodePath& path)
    {
        // Kept before the verdict, so rejected paths are in the list as well.
        paths.push_back(path);
        // An empty function accepts every path; calling it without this check would throw
        // std::bad_function_call.
        return !m_accept || m_accept(path);
    }

    void RecordingDrawSink::DrawShape(const IElement& element, const IGraphicsElementShape& shape)
    {
        // The shape comes by reference and may change or vanish after the call, so a copy is kept.
        drawn.emplace_back(element.GetElementId(), shape.Clone());
    }

    // Follows the drawing order, and an element drawn twice appears twice.
    std::vector<ElementId> RecordingDrawSink::Ids() const
    {
        std::vector<ElementId> ids;
        for (const auto& entry : drawn)
            ids.push_back(entry.first);
        return ids;
    }

    OwnerPtr<IGraphicsElementShape> MakeShape(size_t nodeCount, size_t pointsPerNode, const ElementId& styleId, double x0)
    {
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        // The node number shifts x and the point number sets y. With x0 = 10 and two points per
        // node, the root gets (10, 0, 0) and (10, 1, 0), and node 2 gets (12, 0, 0) and (12, 1,
        // 0).
        auto points = [&](size_t node) {
            std::vector<Vector3d> result;
            result.reserve(pointsPerNode);
            for (size_t i = 0; i < pointsPerNode; ++i)
                result.emplace_back(x0 + double(node), double(i), 0.0);
            return result;
        };
        shape->SetGraphicsStyleId(styleId);
        shape->SetPolylinePoints(points(0));
        // The root is node 0, so the count starts at 1 and all further nodes become its direct
        // children. A nodeCount of 0 gives the same single root as 1.
        for (size_t n = 1; n < nodeCount; ++n)
        {
            OwnerPtr<IGraphicsNode> child = Made(IGraphicsNode::Create());
            child->SetGraphicsStyleId(styleId);
            child->SetPolylinePoints(points(n));
            // The child is given away here, so its style and points have to be set before.
            shape->AddChild(std::move(child));
        }
        return shape;
    }
}
