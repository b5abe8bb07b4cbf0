#pragma once
/// \file
/// Enumerations of the document model. Each has a fixed 32-bit underlying type, so a stored value
/// is four bytes on every platform.

#include "NdbClassSchema.h"

#include <cstdint>

namespace varo
{
    /// How a colour is chosen when it is drawn.
    enum class SmartColorMode : int32_t
    {
        Disabled = 0, ///< the colour is drawn as it is
        Inverted = 1, ///< the colour is inverted against the background
        Smart = 2,    ///< the colour is replaced by one that contrasts with the background
    };

    /// The unit of a line width.
    enum class LineWidthMode : int32_t
    {
        Pixel = 0, ///< screen pixels, independent of the view scale
        World = 1, ///< model units, scaled with the view
    };

    /// The kind of a model view.
    enum class BuiltInViewType : int32_t
    {
        Invalid = 0,
        FloorPlan = 1,
        CeilingPlan = 2,
        Elevation = 3,
        Section = 4,
        ThreeDimensional = 5,
        Detail = 6,
        Drafting = 7,
    };

    /// How a new element is created in a document.
    enum class ElementCreationOptions : int32_t
    {
        Normal = 0,    ///< a lasting element, stored with the document
        Transient = 1, ///< an element that lives only while the document is open
    };

    VARO_NDB_TYPE_TRAITS(SmartColorMode, L"SmartColorMode", Value, 9, 1)
    VARO_NDB_TYPE_TRAITS(BuiltInViewType, L"BuiltInViewType", Value, 9, 1)
}
