#pragma once

#include "IElement.h"
#include "ModelEnums.h"
#include "OwnerPtr.h"
#include "Vector3d.h"
#include "VaroModelExport.h"

#include <string>
#include <vector>

namespace varo
{
    class IExternalData;

    /// The external data of an element, by text key.
    class VARO_MODEL_API IExternalDataComponent
    {
    public:
        virtual ~IExternalDataComponent();

        /// Null when nothing is attached under the key.
        virtual const IExternalData* GetExternalData(const std::wstring& key) const = 0;
        /// As GetExternalData, for changing it.
        virtual IExternalData* GetExternalDataFw(const std::wstring& key) = 0;
        /// Takes the data under key, replacing (and destroying) what was there, and calls its
        /// SetOwnerElement with the element. False, with a debug warning, for an empty key or an
        /// empty owner.
        virtual bool SetExternalData(const std::wstring& key, OwnerPtr<IExternalData> data) = 0;
        /// False when nothing is attached under the key.
        virtual bool DeleteExternalData(const std::wstring& key) = 0;
        /// In ascending key order.
        virtual std::vector<std::wstring> GetExternalDataKeys() const = 0;

    protected:
        IExternalDataComponent() = default;
        /// A copy of the other object.
        IExternalDataComponent(const IExternalDataComponent&) = default;
        /// Copies the content of the other object.
        IExternalDataComponent& operator=(const IExternalDataComponent&) = default;
    };

    /// A model view of a document: an element with a name, a view type and a camera, which the
    /// document draws (IDocument::DrawModelView). Modules attach external data to it under text keys.
    class VARO_MODEL_API IModelView : public IElement
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();

        /// A new model view of pDocument; its camera looks from the origin along -Z with +Y up.
        /// Null, with a debug warning, for a null document or when the memory runs out (the document
        /// is then unchanged).
        static IModelView* Create(IDocument* pDocument, const std::wstring& name, BuiltInViewType viewType);
        ~IModelView() override;

        /// This interface for its class type text, then IElement's answers.
        const void* QueryObject(const char* classType) const override;

        /// The view's name.
        virtual std::wstring GetName() const = 0;
        /// Renames the view.
        virtual void SetName(const std::wstring& name) = 0;
        /// The view's built-in type (floor plan, elevation, ...), given to Create.
        virtual BuiltInViewType GetViewType() const = 0;

        /// Where the camera stands.
        virtual Vector3d GetCameraOrigin() const = 0;
        /// The direction the camera looks in.
        virtual Vector3d GetCameraViewDirection() const = 0;
        /// The camera's up direction.
        virtual Vector3d GetCameraUpDirection() const = 0;
        /// Places the camera: where it stands, where it looks and which way is up.
        virtual void SetCamera(const Vector3d& origin, const Vector3d& viewDirection, const Vector3d& upDirection) = 0;

        /// Every model view has one.
        virtual const IExternalDataComponent* GetExternalDataComponent() const = 0;
        /// As GetExternalDataComponent, for changing it.
        virtual IExternalDataComponent* GetExternalDataComponentFw() = 0;

    protected:
        IModelView() noexcept = default;
        /// A copy of the other object.
        IModelView(const IModelView&) noexcept = default;
        /// Copies the content of the other object.
        IModelView& operator=(const IModelView&) noexcept = default;
    };
}
