#pragma once
// Classes as a host writes them wholly in a header, outside the platform's namespace: an
// external object and an edit-mode behaviour, each on NdbObjectSchematic and a database interface.
// Two source files of each test program include this header (HostClassesOtherUnit.cpp and the
// test itself), so their members must be inline definitions.

#include "DataSchemaPrivate.h"
#include "IEditModeBehavior.h"
#include "IExternalObject.h"

#include <set>
#include <string>

namespace hostapp
{
    inline const std::wstring& HostModuleName()
    {
        static const std::wstring s_name = L"HostApp";
        return s_name;
    }
    inline const varo::GUID& HostModuleGroup()
    {
        static const varo::GUID s_group = {0x4057A990, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
        return s_group;
    }

    // Its second base found through DbInterface.
    class HostExternalObject final : public varo::NdbObjectSchematic, public varo::IExternalObject
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(hostapp::HostExternalObject, varo::NdbObjectSchematic,
                                       "4057A990 - 0000 - 4000 - 8000 - 000000000002")
        VARO_DB_ELEMENT_POINTER_PROPERTY(pOwnerElement)
        VARO_DB_PROPERTY(std::wstring, Note)
        VARO_END_DB_PROPERTIES()

    public:
        VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()
        const std::wstring& GetNote() const { return m_Note; }
        void SetNote(const std::wstring& note) { SetNote__(note); }

        bool SetOwnerElement(varo::IElement* pOwnerElement) override
        {
            SetpOwnerElement__(pOwnerElement);
            return true;
        }
        varo::IElement* GetOwnerElement() override { return m_pOwnerElement; }
        const varo::IElement* GetOwnerElement() const override { return m_pOwnerElement; }
        void UpdateForWeakParentDeletion(const std::set<varo::ElementId>&) override {}
        void ReportParents(varo::IElementParentReporter&) const override {}
        bool FinishEditing() override { return true; }
    };

    // Its second base named.
    class HostBehavior final : public varo::NdbObjectSchematic, public varo::IEditModeBehavior
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(hostapp::HostBehavior, varo::NdbObjectSchematic,
                                       "4057A990 - 0000 - 4000 - 8000 - 000000000003")
        VARO_END_DB_PROPERTIES()

    public:
        VARO_DB_OBJECT_ON_SCHEMATIC_AND(varo::IEditModeBehavior)
        std::wstring GetEditModeType() const override { return L"host"; }
        bool StartEditing(varo::IDocument*, bool) override { return true; }
        bool EndEditing(varo::IDocument*) override { return true; }
        bool IsElementEditable(const varo::IElement*) const override { return true; }
        bool IsNotAffectedByViewRange(const varo::IElement*) const override { return false; }
        void ReportParents(varo::IDocument*, varo::IElementParentReporter&) const override {}
        void UpdateForWeakParentDeletion(varo::IDocument*, const std::set<varo::ElementId>&) override {}
    };

    VARO_DEFINE_DB_CLASS_INLINE(HostExternalObject, HostModuleName(), HostModuleGroup())
    VARO_DEFINE_DB_CLASS_INLINE(HostBehavior, HostModuleName(), HostModuleGroup())

    // Made in the other source file, to compare what both see.
    varo::OwnerPtr<varo::NdbObject> MakeHostExternalObjectElsewhere();
    const char* HostExternalObjectClassTypeElsewhere();
    const varo::NdbClassSchema* HostExternalObjectSchemaElsewhere();
} // namespace hostapp
