#pragma once
// Records the change notices sent while it is alive, in order, with the object each was for.

#include "NdbDataChangeUtils.h"

#include <vector>

namespace varo::test
{
    enum class Notice
    {
        Validate,
        PreChange,
        PostChange,
    };

    class ChangeRecorder final : public INdbDataChangeObserver
    {
    public:
        struct Entry
        {
            Notice notice;
            const NdbObject* pObject;
            bool operator==(const Entry& o) const { return notice == o.notice && pObject == o.pObject; }
        };

        // Where a recorder listens: in the single observer slot (SetObserver), or among the
        // added observers (AddObserver), beside whatever holds the slot.
        enum class Slot
        {
            Single,
            Added,
        };
        explicit ChangeRecorder(Slot slot = Slot::Single);
        ~ChangeRecorder() override;
        ChangeRecorder(const ChangeRecorder&) = delete;
        ChangeRecorder& operator=(const ChangeRecorder&) = delete;

        const std::vector<Entry>& Entries() const { return m_entries; }
        // The notices alone, for objects equal to pObject (all objects when null).
        std::vector<Notice> Notices(const NdbObject* pObject = nullptr) const;
        void Clear() { m_entries.clear(); }

        // The sequence of one announced write (validate, pre, post) repeated n times.
        static std::vector<Notice> Writes(int n);

        void OnValidatePropertyChange(const NdbObject* pObject) override;
        void OnPreChange(const NdbObject* pObject) override;
        void OnPostChange(const NdbObject* pObject) override;

    private:
        Slot m_slot;
        INdbDataChangeObserver* m_pPrevious = nullptr;
        std::vector<Entry> m_entries;
    };
}
