/*
 * Registers a recorder with NdbDataChangeUtils for its whole lifetime and appends each notice to
 * one list, so the order across objects is kept. Tests compare the filtered list with the expected
 * sequence built by Writes.
 */
#include "ChangeRecorder.h"

namespace varo::test
{
    ChangeRecorder::ChangeRecorder(Slot slot) : m_slot(slot)
    {
        if (slot == Slot::Single)
            m_pPrevious = NdbDataChangeUtils::SetObserver(this);
        else
            NdbDataChangeUtils::AddObserver(this);
    }

    ChangeRecorder::~ChangeRecorder()
    {
        // Single recorders must end in reverse order of creation, as each puts back the observer
        // it displaced.
        if (m_slot == Slot::Single)
            NdbDataChangeUtils::SetObserver(m_pPrevious);
        else
            NdbDataChangeUtils::RemoveObserver(this);
    }

    std::vector<Notice> ChangeRecorder::Notices(const NdbObject* pObject) const
    {
        std::vector<Notice> out;
        for (const Entry& e : m_entries)
            if (!pObject || e.pObject == pObject)
                out.push_back(e.notice);
        return out;
    }

    std::vector<Notice> ChangeRecorder::Writes(int n)
    {
        std::vector<Notice> out;
        // Writes(2) gives six notices: validate, pre, post, then the same three again.
        for (int i = 0; i < n; ++i)
            out.insert(out.end(), {Notice::Validate, Notice::PreChange, Notice::PostChange});
        return out;
    }

    void ChangeRecorder::OnValidatePropertyChange(const NdbObject* p) { m_entries.push_back({Notice::Validate, p}); }
    void ChangeRecorder::OnPreChange(const NdbObject* p) { m_entries.push_back({Notice::PreChange, p}); }
    void ChangeRecorder::OnPostChange(const NdbObject* p) { m_entries.push_back({Notice::PostChange, p}); }
}
