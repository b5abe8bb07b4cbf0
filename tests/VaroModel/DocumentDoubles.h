/*
 * Gives tests objects with preset answers to attach to a document, and the means to see afterwards
 * what was asked of them. The stored doubles take their answers from DB properties and write to
 * the shared CallLog, so a test clears the log first and then tells the objects apart by label or
 * type. The tester, the processor and the draw sink stay out of the log and collect what they are
 * handed in public vectors. MakeShape supplies node trees whose point coordinates show which node
 * they belong to.
 */
#pragma once
// Recording doubles of the bases a module implements for the document model: an external object,
// an external data, an edit-mode behaviour, a view-specific shape component, a node path tester
// and a node processor. The stored ones are declared classes (registered by DocumentDoubles.cpp),
// so documents holding them save and open; each call the platform makes is appended to CallLog
// as "label.Operation".

#include "DataSchemaPrivate.h"
#include "IDocument.h"
#include "IEditModeBehavior.h"
#include "IElementViewShapeComponent.h"
#include "IExternalData.h"
#include "IExternalObject.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsNodePathTester.h"
#include "IGraphicsNodeProcessor.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace varo::test
{
    // What the doubles were asked, in order.
    class CallLog
    {
    public:
        // Hands out the list itself and not a copy, so callers can append to it, and a reference
        // kept by a test sees later entries.
        static std::vector<std::wstring>& Entries();
        // The list outlives each test, so a test that compares whole contents has to call this
        // first.
        static void Clear() { Entries().clear(); }
        // The operation is given without the dot, which is put in between.
        static void Add(const std::wstring& label, const wchar_t* operation);
        // The entries that start with label + ".".
        static std::vector<std::wstring> Of(const std::wstring& label);
    };

    // Combines the stored object base with the external object interface, which is why the pointer
    // returned by Make shows none of the label or owner helpers below.
    class RecordingExternalObject final : public NdbObjectSchematic, public IExternalObject
    {
        // Each stored double has an id text of its own, so a class copied from this one needs a
        // new one.
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::test::RecordingExternalObject, varo::NdbObjectSchematic,
                                       "D0C00001 - 0000 - 4000 - 8000 - 000000000001")
        VARO_DB_ELEMENT_POINTER_PROPERTY(pOwnerElement)
        VARO_DB_PROPERTY(std::wstring, Label)
        VARO_DB_VECTOR_PROPERTY(ElementId, Parents)
        VARO_END_DB_PROPERTIES()

    public:
        VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()
        RecordingExternalObject() = default;
        // Sets the properties directly, without going through SetLabel__.
        RecordingExternalObject(const std::wstring& label, std::vector<ElementId> parents);
        static OwnerPtr<IExternalObject> Make(const std::wstring& label, std::vector<ElementId> parents = {});

        const std::wstring& GetLabel() const { return m_Label; }
        // Gives a non-const element even from a const object, which the const GetOwnerElement does
        // not, and makes no log entry.
        IElement* StoredOwner() const { return m_pOwnerElement; }
        // Changes the label through the setter of the property. Entries logged earlier keep the
        // old label, so CallLog::Of needs both labels to find them all.
        void SetLabel(const std::wstring& label) { SetLabel__(label); }
        // Holds the ids of the latest deletion notice only, and is empty until one has come.
        const std::set<ElementId>& LastDeletedIds() const { return m_lastDeleted; }

        bool SetOwnerElement(IElement* pOwnerElement) override;
        IElement* GetOwnerElement() override { return m_pOwnerElement; }
        const IElement* GetOwnerElement() const override { return m_pOwnerElement; }
        void UpdateForWeakParentDeletion(const std::set<ElementId>& deletedElementIds) override;
        void ReportParents(IElementParentReporter& reporter) const override;
        bool FinishEditing() override;

    private:
        // Stands outside the property block, so it is not saved with the object, and a reopened
        // document starts with an empty set.
        std::set<ElementId> m_lastDeleted;
    };

    // Logs the owner and weak-parent calls only. The parameter, copy and transform overrides are
    // fixed answers that leave no entry, so a test cannot see from the log that they ran.
    class RecordingExternalData final : public NdbObjectSchematic, public IExternalData
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::test::RecordingExternalData, varo::NdbObjectSchematic,
                                       "D0C00001 - 0000 - 4000 - 8000 - 000000000002")
        VARO_DB_ELEMENT_POINTER_PROPERTY(pOwnerElement)
        VARO_DB_PROPERTY(std::wstring, Label)
        VARO_DB_VECTOR_PROPERTY(ElementId, Parents)
        VARO_END_DB_PROPERTIES()

    public:
        VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()
        RecordingExternalData() = default;
        RecordingExternalData(const std::wstring& label, std::vector<ElementId> parents);
        static OwnerPtr<IExternalData> Make(const std::wstring& label, std::vector<ElementId> parents = {});
        // Lets a test recognise the object after a save and reopen, since the label is a stored
        // property.
        const std::wstring& GetLabel() const { return m_Label; }
        IElement* StoredOwner() const { return m_pOwnerElement; }

        bool SetOwnerElement(IElement* pOwnerElement) override;
        IElement* GetOwnerElement() override { return m_pOwnerElement; }
        const IElement* GetOwnerElement() const override { return m_pOwnerElement; }
        void UpdateForWeakParentDeletion(const std::set<ElementId>& deletedElementIds) override;
        void ReportParents(IElementParentReporter& reporter) const override;
        // Leaves the collection as it came, so this data contributes no calculators. The parameter
        // definitions below are treated the same way.
        void GetCalculators(ICalculatorCollection*) const override {}
        void ReportParameterDefinitions(std::vector<int>*) const override {}
        OwnerPtr<IParameter> GetNativeParameter(int) const override;
        // Refuses every value and leaves the error text untouched, so a caller must not expect a
        // reason in it.
        bool SetNativeParameter(const IParameter*, std::wstring*) override { return false; }
        // Says yes for each index, independently of SetNativeParameter, which still takes nothing.
        bool IsParameterModifiable(int) const override { return true; }
        // Reports no copy strategy, and the update hooks below do nothing, so a copy keeps the
        // stored ids exactly as they were in the source.
        void Report(const ICopyContext&, ICopyStrategyReporter&) const override {}
        void UpdateAfterCopy(const ICopyContext&) override {}
        void UpdateForWeakParentCopied(const IDocument*, const IElement*, const IElement*) const override {}
        // With this and the two answers below, the double never stands in the way of a copy,
        // whatever the context.
        bool ShouldBeCopiedTogether(const ICopyContext&) const override { return true; }
        bool IsStrongParentsNeedCopied() const override { return true; }
        bool CanBeCopied(std::wstring*) const override { return true; }
        // Claims success without changing anything, as the class stores no geometry.
        bool Transform(const Matrix4d&) override { return true; }
    };

    // Refuses edits of the elements in Refused; reports Parents and the editing element.
    class RecordingBehavior final : public NdbObjectSchematic, public IEditModeBehavior
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::test::RecordingBehavior, varo::NdbObjectSchematic,
                                       "D0C00001 - 0000 - 4000 - 8000 - 000000000003")
        VARO_DB_PROPERTY(std::wstring, Type)
        VARO_DB_PROPERTY(Bool, RefusesStart)
        VARO_DB_VECTOR_PROPERTY(ElementId, Refused)
        VARO_DB_VECTOR_PROPERTY(ElementId, Parents)
        VARO_END_DB_PROPERTIES()

    public:
        VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()
        RecordingBehavior() = default;
        // With the defaults it refuses no element, reports no parents and lets editing start, so a
        // test names only what it wants to differ.
        static OwnerPtr<IEditModeBehavior> Make(const std::wstring& type, std::vector<ElementId> refused = {},
                                                std::vector<ElementId> parents = {}, bool refusesStart = false);
        // Reads the stored list, so a test can compare it before and after a save.
        const std::vector<ElementId>& GetRefused() const { return m_Refused.Get(); }

        // The type is also the label in the log, so two behaviours of the same type share their
        // entries in CallLog::Of.
        std::wstring GetEditModeType() const override { return m_Type; }
        bool IsElementEditable(const IElement* pElement) const override;
        // No element is exempt from the view range, and the question is not logged.
        bool IsNotAffectedByViewRange(const IElement*) const override { return false; }
        bool StartEditing(IDocument* pDocument, bool isRestarting) override;
        // Logs the call and agrees each time; only the start can be made to fail.
        bool EndEditing(IDocument* pDocument) override;
        void ReportParents(IDocument* pDocument, IElementParentReporter& reporter) const override;
        void UpdateForWeakParentDeletion(IDocument* pDocument, const std::set<ElementId>& deletedElementIds) override;
    };

    // In the model view named ViewName it draws a one-point shape at (Marker, 0, 0) carrying its
    // owner's id, or nothing when DrawsNothing.
    class RecordingShapeComponent final : public NdbObjectSchematic, public IElementViewSpecificShapeComponent
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::test::RecordingShapeComponent, varo::NdbObjectSchematic,
                                       "D0C00001 - 0000 - 4000 - 8000 - 000000000004")
        VARO_DB_PROPERTY(std::wstring, ViewName)
        VARO_DB_PROPERTY(double, Marker)
        VARO_DB_PROPERTY(Bool, DrawsNothing)
        VARO_END_DB_PROPERTIES()

    public:
        VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()
        RecordingShapeComponent() = default;
        // The view name is compared as text when a view is asked about, so that view need not
        // exist yet.
        static OwnerPtr<IElementViewSpecificShapeComponent> Make(const std::wstring& viewName, double marker,
                                                                 bool drawsNothing = false);

        // Has to be called before a shape is requested. A component read from a document starts
        // with a null owner and draws nothing until then.
        bool SetOwnerElement(IElement* pOwnerElement) override;
        IElement* GetOwnerElement() override { return m_pOwner; }
        const IElement* GetOwnerElement() const override { return m_pOwner; }
        bool IsSpecificInModelView(const IModelView* pModelView) const override;
        OwnerPtr<IGraphicsElementShape> CreateViewSpecificElementShape(const IModelView* pModelView) const override;
        // Gives the same answer as IsSpecificInModelView.
        bool IsSpecificForPickInModelView(const IModelView* pModelView) const override;
        // There is no cache here, so the log entry is the whole effect.
        void InvalidateCache() override;

    private:
        IElement* m_pOwner = nullptr; // not stored, like the owner of a real component
    };

    // Accepts the paths that accept() says yes to and keeps every path it was shown.
    class RecordingTester final : public IGraphicsNodePathTester
    {
    public:
        // Without an argument the tester accepts every path and merely records.
        explicit RecordingTester(std::function<bool(const GraphicsNodePath&)> accept = nullptr)
            : m_accept(std::move(accept))
        {
        }
        bool TestPath(const GraphicsNodePath& path) override;
        // Holds the paths in the order they were tested, rejected ones included.
        std::vector<GraphicsNodePath> paths;

    private:
        std::function<bool(const GraphicsNodePath&)> m_accept;
    };

    // Notes the visited nodes in order, without changing or owning them. The pointers are good
    // only as long as the shape they came from, so that shape has to outlive the checks.
    class RecordingProcessor final : public IGraphicsNodeProcessor
    {
    public:
        void ProcessNode(IGraphicsNode& node) override { nodes.push_back(&node); }
        std::vector<const IGraphicsNode*> nodes;
    };

    // Keeps, per drawn element, a copy of what was drawn.
    class RecordingDrawSink final : public IModelViewDrawSink
    {
    public:
        void DrawShape(const IElement& element, const IGraphicsElementShape& shape) override;
        // Each entry owns its copy, so it can be examined after the element has changed or gone.
        // An element drawn twice has two entries.
        std::vector<std::pair<ElementId, OwnerPtr<IGraphicsNode>>> drawn;
        // Builds a new list on each call, with one id per entry of drawn, so the positions in both
        // match.
        std::vector<ElementId> Ids() const;
    };

    // A shape of nodeCount nodes under a root (the root included), pointsPerNode points each,
    // with style id styleId on every node.
    OwnerPtr<IGraphicsElementShape> MakeShape(size_t nodeCount, size_t pointsPerNode, const ElementId& styleId,
                                              double x0 = 0.0);
}
