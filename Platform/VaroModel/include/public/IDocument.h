#pragma once

#include "ElementId.h"
#include "OwnerPtr.h"
#include "UniIdentity.h"
#include "VaroModelExport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace varo
{
    class ICategoryLibrary;
    class IEditMode;
    class IElement;
    class IGraphicsElementShape;
    class IGraphicsStyleManager;
    class IModelView;

    /// Receives what a model view draws: one call per element that draws something.
    class VARO_MODEL_API IModelViewDrawSink
    {
    public:
        virtual ~IModelViewDrawSink();
        /// shape lives only for the call.
        virtual void DrawShape(const IElement& element, const IGraphicsElementShape& shape) = 0;

    protected:
        IModelViewDrawSink() = default;
        /// A copy of the other object.
        IModelViewDrawSink(const IModelViewDrawSink&) = default;
        /// Copies the content of the other object.
        IModelViewDrawSink& operator=(const IModelViewDrawSink&) = default;
    };

    /// One change notice of an object of the document (IDocument::GetChangeLog): the object
    /// database sends a validation and a pre-change notice before a property of the object
    /// changes and a post-change notice after it.
    struct DocumentChangeNotice
    {
        /// The three notices of a write.
        enum class Kind : int32_t
        {
            Validate = 0,
            PreChange = 1,
            PostChange = 2,
        };
        /// Which of the three notices this is.
        Kind kind = Kind::Validate;
        /// The element the changed object belongs to (itself, or the element that owns it).
        ElementId elementId;
        /// The changed object's class type text (interned).
        const char* objectKind = nullptr;
    };

    /// The limits of saved document bytes. Saving and opening take the same options, so that a
    /// document saved with them opens with them.
    struct DocumentFileOptions
    {
        /// 1 GiB: the largest document opened or saved unless a host says otherwise.
        static constexpr uint64_t DefaultMaxDocumentBytes() { return uint64_t(1) << 30; }

        /// The largest document, in bytes. Opening holds the whole document in memory and builds
        /// every element from it, so bytes over the limit are refused before anything is made from
        /// them (bytes from elsewhere cannot make the platform take unbounded memory); saving
        /// refuses a document over the limit before any of it is written. A host that works with
        /// larger documents of its own raises it, for saving and opening alike.
        uint64_t maxDocumentBytes = DefaultMaxDocumentBytes();

        /// The format version saving writes (docs/document-format.md): 2, the current one, which
        /// stores the objects of each kind in a few batches; or 1, every object on its own, for
        /// tools and tests that need the bytes earlier builds wrote. Opening reads both and
        /// ignores this; saving with any other value fails.
        uint32_t formatVersion = 2;
    };

    /// A document of the model: small and in memory. It owns its elements by id (handed out
    /// increasing, never reused), looks them up in constant time, keeps a registry of unique elements,
    /// a category library, a graphics style manager and its edit modes, draws model views, carries out
    /// the host's edits and deletions (asking the top active edit mode first), and saves to bytes and
    /// opens from them whole.
    ///
    /// A host makes a family document with CreateFamilyDocument and opens saved bytes with
    /// OpenFromBytes; it owns the document it gets. Elements are made by the Create functions of their
    /// interfaces (IGenericElement, IGraphicsStyle, IGraphicsMaterial, IModelView). Every document and
    /// everything in it is used by one thread at a time.
    class VARO_MODEL_API IDocument
    {
    public:
        /// The number of most recent change notices a document keeps (GetChangeLog).
        static constexpr size_t ChangeLogCapacity() { return 256; }

        /// A new, empty family document named name; the caller owns it. Empty, with a debug warning,
        /// when the memory runs out: check it before use.
        static OwnerPtr<IDocument> CreateFamilyDocument(const std::wstring& name);
        /// The document saved in the size bytes at data (SaveToBytes; the format is in
        /// docs/document-format.md); the caller owns it. The bytes are treated as hostile: bytes
        /// that do not open give an empty owner and the reason in error (what was wrong and at
        /// which byte); nothing they say can crash the platform. Every class stored in the
        /// document must be registered (its module loaded) before opening.
        static OwnerPtr<IDocument> OpenFromBytes(const char* data, size_t size, std::wstring& error);
        /// As above, with the host's limits: bytes over options.maxDocumentBytes are refused.
        static OwnerPtr<IDocument> OpenFromBytes(const char* data, size_t size, std::wstring& error,
                                                 const DocumentFileOptions& options);
        /// The document saved in the file at path (SaveToFile), opened as OpenFromBytes opens its
        /// bytes, with the same checks and errors, but read a record at a time: only the record
        /// being opened is in memory beside the document, never the whole file. The caller owns the
        /// document. Empty, with the reason in error, when the file cannot be opened or read (the
        /// system's reason), is larger than options.maxDocumentBytes, or does not open.
        static OwnerPtr<IDocument> OpenFromFile(const std::wstring& path, std::wstring& error,
                                                const DocumentFileOptions& options = DocumentFileOptions());
        /// Destroys the document and everything in it: its elements, edit modes and categories.
        virtual ~IDocument();

        /// The name given to CreateFamilyDocument.
        virtual std::wstring GetName() const = 0;
        /// Stores everything but transient elements into bytes (replacing their content). False,
        /// with the reason in error and bytes empty, when an object of the document cannot be
        /// stored (a class without a registered schema).
        virtual bool SaveToBytes(std::vector<char>& bytes, std::wstring& error) const = 0;
        /// As above, with the host's limits: a document larger than options.maxDocumentBytes is
        /// refused (false, bytes empty, the size and the limit in error), so what is saved opens
        /// with the same options.
        virtual bool SaveToBytes(std::vector<char>& bytes, std::wstring& error,
                                 const DocumentFileOptions& options) const = 0;
        /// Saves the document to the file at path (its folder must exist), written safely: the
        /// bytes go to a temporary file in the same folder, are flushed and synced to the disk and
        /// then renamed to path (see SafeFileWriter). False, with the reason in error (the system's
        /// reason for a failed write), when the document cannot be saved or over the limit or the
        /// file cannot be written; then no partial file is left and an earlier file at path is
        /// kept. bytesWritten, when given, receives the file's size.
        bool SaveToFile(const std::wstring& path, std::wstring& error,
                        const DocumentFileOptions& options = DocumentFileOptions(),
                        uint64_t* bytesWritten = nullptr) const;

        /// \name Elements
        /// Elements are owned by the document; the pointers handed out stay valid until the element
        /// is deleted or the document destroyed. The calls ending in Fw give the same objects for
        /// changing them.
        ///@{

        /// The element with the id, or null when there is none.
        virtual const IElement* GetElement(const ElementId& id) const = 0;
        /// As GetElement, for changing the element.
        virtual IElement* GetElementFw(const ElementId& id) = 0;
        /// The number of elements, transient ones included.
        virtual size_t GetElementCount() const = 0;
        /// The ids of all elements, in ascending order.
        virtual std::vector<ElementId> GetAllElementIds() const = 0;
        /// The model views, in ascending order of id.
        virtual std::vector<const IModelView*> GetModelViews() const = 0;
        /// The element registered under uid (ElementUtils::MakeElementUnique), or null.
        virtual const IElement* GetUniqueElementByUid(const UniIdentity& uid) const = 0;
        /// As GetUniqueElementByUid, for changing the element.
        virtual IElement* GetUniqueElementByUidFw(const UniIdentity& uid) = 0;
        ///@}

        /// The document's categories (never null; owned by the document). A category must be in
        /// the library before elements of it are filed.
        virtual const ICategoryLibrary* GetCategoryLibrary() const = 0;
        /// As GetCategoryLibrary, for adding categories.
        virtual ICategoryLibrary* GetCategoryLibraryFw() = 0;
        /// The document's graphics styles by category (never null; owned by the document).
        virtual const IGraphicsStyleManager* GetGraphicsStyleManager() const = 0;
        /// As GetGraphicsStyleManager, for making category styles.
        virtual IGraphicsStyleManager* GetGraphicsStyleManagerFw() = 0;

        /// \name Edit modes
        /// Edit modes are made by IEditMode::Create (or InplaceEditModeBehavior::Create) and owned
        /// by the document. Active edit modes form a stack; the top one decides what the host may
        /// edit or delete.
        ///@{

        /// Puts the edit mode on top of the stack of active edit modes and calls its behaviour's
        /// StartEditing. False, and nothing changed, for an edit mode of another document, one
        /// that is active already, or when StartEditing refuses.
        virtual bool ActivateEditMode(IEditMode* pEditMode) = 0;
        /// Calls the top active edit mode's EndEditing and takes it off the stack (whatever
        /// EndEditing answers). False when no edit mode is active.
        virtual bool DeactivateTopEditMode() = 0;
        /// Calls EndEditing of an active edit mode anywhere on the stack and takes it off, leaving
        /// the ones above and below it active in their order; for the top one this is
        /// DeactivateTopEditMode. False, with a debug warning, for null or an edit mode that is not
        /// active in this document.
        virtual bool DeactivateEditMode(IEditMode* pEditMode) = 0;
        /// Deactivates the edit mode if it is active (with the ones above it), then destroys it
        /// and its behaviour. False for an edit mode that is not one of this document's.
        virtual bool DeleteEditMode(IEditMode* pEditMode) = 0;
        /// The document's edit modes, active or not, in the order they were made.
        virtual std::vector<IEditMode*> GetEditModes() const = 0;
        ///@}

        /// \name Host edits
        ///@{

        /// Whether the top active edit mode's behaviour lets the element be edited (true when no
        /// edit mode is active). False for an id without element.
        virtual bool IsElementEditable(const ElementId& id) const = 0;
        /// Runs edit on the element when it may be edited, then calls FinishEditing of a generic
        /// element's external object. False, and edit not run, for a missing element or one the
        /// top active edit mode refuses (with a debug warning).
        virtual bool EditElement(const ElementId& id, const std::function<void(IElement&)>& edit) = 0;
        /// Deletes the elements when every one may be edited; each external object, external data
        /// and edit-mode behaviour that remains and reported one of them as a parent then gets
        /// UpdateForWeakParentDeletion with the deleted ids. False, and nothing deleted, when an id
        /// has no element or an element is refused (with a debug warning).
        virtual bool DeleteElements(const std::set<ElementId>& ids) = 0;
        ///@}

        /// Draws the model view into sink: for every element, in ascending order of id, the shape it draws in pModelView:
        /// the view-specific shape when its view-specific shape component answers
        /// IsSpecificInModelView with true (nothing when that shape is empty), its own shape
        /// otherwise (nothing when it has none). Returns the number of shapes drawn; 0, with a
        /// debug warning, for a model view that is not one of this document's.
        virtual size_t DrawModelView(const IModelView* pModelView, IModelViewDrawSink& sink) const = 0;

        /// \name Selection
        /// Only elements that can be selected (IElementStatus) are taken.
        ///@{

        /// Adds the element to the selection. False for a missing element or one that cannot be
        /// selected.
        virtual bool AddToSelection(const ElementId& id) = 0;
        /// In ascending order; deleted elements and elements that can no longer be selected are
        /// left out.
        virtual std::vector<ElementId> GetSelection() const = 0;
        /// Empties the selection.
        virtual void ClearSelection() = 0;
        /// The elements that draw something in the model view and can be selected, in ascending
        /// order (the pick shape is the view-specific one where the component answers
        /// IsSpecificForPickInModelView with true).
        virtual std::vector<ElementId> PickElements(const IModelView* pModelView) const = 0;
        ///@}

        /// The last ChangeLogCapacity() change notices of the document's objects, oldest first: a
        /// validation and a pre-change notice before each property change of an element or of an
        /// object it holds, and a post-change notice after it (see NdbDataChangeUtils).
        virtual std::vector<DocumentChangeNotice> GetChangeLog() const = 0;
        /// Empties the change log.
        virtual void ClearChangeLog() = 0;

    protected:
        IDocument() = default;
        IDocument(const IDocument&) = delete;
        IDocument& operator=(const IDocument&) = delete;
    };
}
