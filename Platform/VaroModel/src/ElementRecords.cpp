/*
 * Keeps the values of elements in database records and converts style and material values to and
 * from free-standing data objects. CopyIn turns a data object's values into stored fields, and
 * GetData builds a fresh data object from those fields, so the result can be changed without
 * touching the record. SetData and SetCamera write between NdbAnnounceWrite and
 * NotifyElementPostChange, while the constructors and Initialize write without either call.
 * Running out of memory leaves a record constructor as an exception but leaves GetData as an empty
 * pointer.
 */
#include "ElementRecords.h"

#include "DevServiceMacros.h"
#include "VaroModelModule.h"

#include <new>

namespace varo
{
    namespace
    {
        // What a creating call made; its null (out of memory) is raised again as the allocation
        // failure it was, which the calls that make records (element creation, opening) turn
        // into their failure.
        template <class T> OwnerPtr<T> Made(OwnerPtr<T> made)
        {
            if (!made)
                throw std::bad_alloc();
            return made;
        }
    } // namespace

    VARO_MODEL_DEFINE_DB_CLASS(ElementRecord)
    ElementRecord::ElementRecord() { m_CanBeSelected = Bool(true); }
    ElementRecord::~ElementRecord() = default;

    VARO_MODEL_DEFINE_DB_CLASS(GenericElementRecord)
    GenericElementRecord::GenericElementRecord() = default;
    GenericElementRecord::~GenericElementRecord() = default;

    VARO_MODEL_DEFINE_DB_CLASS(GraphicsStyleRecord)
    GraphicsStyleRecord::GraphicsStyleRecord()
    {
        // Seeds the fields from a newly created data object, so the defaults live in one place.
        // CopyIn is used instead of SetData because a record under construction has no change to
        // announce.
        CopyIn(*Made(IGraphicsStyleData::Create()));
    }
    GraphicsStyleRecord::~GraphicsStyleRecord() = default;

    void GraphicsStyleRecord::SetData(const IGraphicsStyleData& data)
    {
        // The announcement must come before the first field changes and the notice after the last
        // one.
        NdbAnnounceWrite(this);
        CopyIn(data);
        NdbDataChangeUtils::NotifyElementPostChange(this);
    }

    void GraphicsStyleRecord::CopyIn(const IGraphicsStyleData& data)
    {
// Each entry of the two value lists becomes one assignment, so a value added to a list is stored
// here and read back in GetData without further edits.
#define VARO_COPY_IN_(Type, Name, Getter) m_##Name = ToStored(data.Getter());
        VARO_STYLE_VALUES_BEFORE_VALIDITY_(VARO_COPY_IN_)
        VARO_STYLE_VALUES_AFTER_VALIDITY_(VARO_COPY_IN_)
#undef VARO_COPY_IN_
        const IGraphicsStyleDataValiditySettings* pValidity = data.GetValiditySettings();
        // Kept apart from the mask because a mask of 0 is ambiguous: it results both from no
        // validity settings and from settings that mark each value invalid.
        m_HasValidity = Bool(pValidity != nullptr);
        uint64_t mask = 0;
        for (int position = 1; pValidity && position <= IGraphicsStyleDataValiditySettings::kValueCount; ++position)
        {
            // Positions count from 1 and bits from 0. With only positions 1 and 3 valid, bits 0
            // and 2 are set and the mask is 5. The 64-bit mask has room for positions 1 to 64.
            if (pValidity->IsValueValid(position))
                mask |= uint64_t(1) << (position - 1);
        }
        m_ValidityMask = static_cast<int64_t>(mask);
    }

    OwnerPtr<IGraphicsStyleData> GraphicsStyleRecord::GetData() const
    try
    {
        OwnerPtr<IGraphicsStyleData> data = Made(IGraphicsStyleData::Create());
        OwnerPtr<IGraphicsStyleDataValiditySettings> validity;
        if (m_HasValidity)
        {
            validity = Made(IGraphicsStyleDataValiditySettings::Create());
            const uint64_t mask = static_cast<uint64_t>(m_ValidityMask);
            // Reverses the packing in CopyIn: a mask of 5 gives true for position 1, false for 2
            // and true for 3.
            for (int position = 1; position <= IGraphicsStyleDataValiditySettings::kValueCount; ++position)
                validity->SetValueValid(position, (mask >> (position - 1)) & 1u);
        }
// The getter's return type without const or reference tells FromStored which type to convert back
// to.
#define VARO_VALUE_TYPE_(Getter) std::decay_t<decltype(std::declval<const IGraphicsStyleData&>().Getter())>
// The commas differ because the validity pointer sits in the middle of the argument list: the
// values before it each end with a comma and those after it each begin with one.
#define VARO_ARG_THEN_COMMA_(Type, Name, Getter) FromStored<VARO_VALUE_TYPE_(Getter)>(m_##Name),
#define VARO_COMMA_THEN_ARG_(Type, Name, Getter) , FromStored<VARO_VALUE_TYPE_(Getter)>(m_##Name)
        // Arguments go by position, so the order of the two lists must match the parameters of
        // Reset. The validity pointer is null when the record holds no validity settings.
        data->Reset(VARO_STYLE_VALUES_BEFORE_VALIDITY_(VARO_ARG_THEN_COMMA_) validity.get()
                        VARO_STYLE_VALUES_AFTER_VALIDITY_(VARO_COMMA_THEN_ARG_));
#undef VARO_ARG_THEN_COMMA_
#undef VARO_COMMA_THEN_ARG_
#undef VARO_VALUE_TYPE_
        return data;
    }
    catch (...)
    {
        // Any exception ends here, including the one Made throws, so callers must be ready for an
        // empty result.
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }

    VARO_MODEL_DEFINE_DB_CLASS(GraphicsMaterialRecord)
    GraphicsMaterialRecord::GraphicsMaterialRecord()
    {
        CopyIn(*Made(IGraphicsMaterialData::Create()));
    }
    GraphicsMaterialRecord::~GraphicsMaterialRecord() = default;

    void GraphicsMaterialRecord::SetData(const IGraphicsMaterialData& data)
    {
        NdbAnnounceWrite(this);
        CopyIn(data);
        NdbDataChangeUtils::NotifyElementPostChange(this);
    }

    void GraphicsMaterialRecord::CopyIn(const IGraphicsMaterialData& data)
    {
#define VARO_COPY_IN_(Type, Name, Getter, Setter) m_##Name = ToStored(data.Getter());
        VARO_MATERIAL_VALUES_(VARO_COPY_IN_)
#undef VARO_COPY_IN_
    }

    OwnerPtr<IGraphicsMaterialData> GraphicsMaterialRecord::GetData() const
    try
    {
        OwnerPtr<IGraphicsMaterialData> data = Made(IGraphicsMaterialData::Create());
// Values go back through setters picked by name, so the order of this list does not matter, unlike
// the style lists that feed Reset.
#define VARO_COPY_OUT_(Type, Name, Getter, Setter)                                                         \
    data->Setter(FromStored<std::decay_t<decltype(std::declval<const IGraphicsMaterialData&>().Getter())>>(m_##Name));
        VARO_MATERIAL_VALUES_(VARO_COPY_OUT_)
#undef VARO_COPY_OUT_
        return data;
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }

    VARO_MODEL_DEFINE_DB_CLASS(ModelViewRecord)
    ModelViewRecord::ModelViewRecord() = default;
    ModelViewRecord::~ModelViewRecord() = default;

    void ModelViewRecord::Initialize(const std::wstring& name, BuiltInViewType viewType)
    {
        // Writes the fields without a notice, which suits a record that is still being set up. The
        // starting camera looks along negative Z with Y up.
        m_Name = name;
        m_ViewType = viewType;
        m_CameraOrigin = Vector3d();
        m_CameraViewDirection = Vector3d(0, 0, -1);
        m_CameraUpDirection = Vector3d(0, 1, 0);
    }

    void ModelViewRecord::SetCamera(const Vector3d& origin, const Vector3d& viewDirection, const Vector3d& upDirection)
    {
        // One announcement and one notice cover all three vectors, so a camera change is reported
        // once, when the fields agree with each other. The vectors are stored as given, without
        // normalizing.
        NdbAnnounceWrite(this);
        m_CameraOrigin = origin;
        m_CameraViewDirection = viewDirection;
        m_CameraUpDirection = upDirection;
        NdbDataChangeUtils::NotifyElementPostChange(this);
    }

    VARO_MODEL_DEFINE_DB_CLASS(Category)
    Category::Category() = default;
    Category::Category(const UniIdentity& uid, const UniIdentity& parentUid, const std::wstring& name,
                       const std::wstring& displayName)
    {
        m_Uid = uid;
        m_ParentUid = parentUid;
        m_Name = name;
        m_DisplayName = displayName;
    }
    Category::~Category() = default;

    VARO_DEFINE_DB_OBJECT_SECOND_BASE_MEMBERS(Category, ICategory)
}
