// The in-place edit payload through this library and through protobuf, FlatBuffers and Cap'n
// Proto, side by side in one run: a view content of N element infos, each a shape of 4 child
// nodes with a style id, a material id and a polyline of 32 points, plus a camera, 50 style infos
// and 50 material infos. For each N:
//
//   HostStore   message data SetData (store mode, a new data object: a fresh buffer);
//               HostStoreReused: the same data object again (its buffer is reused)
//   HostLoad    message data SetRawData + GetDataAsNdbObject (load mode), result destroyed
//   Store       StoreDbObject into a fresh vector;  StoreReused: into the same vector again
//   Load        LoadDbObject, result destroyed;  LoadModel: the same through the memory model
//               (the path of streams that need an upgrade)
//   ProtoSerialize  SerializeToString into a fresh string;  ProtoSerializeReused: into the same
//                   string again
//   ProtoParse      heap parse into a new message, destroyed;  ProtoArenaParse: into an arena
//   FlatPack    FlatBuffers' Pack of its object tree, a new builder;  FlatPackReused: the same
//               builder cleared
//   FlatUnPack  verify + UnPack into the object tree, destroyed;  FlatTraverse: verify + read
//               every point where it lies
//   CapnpBuild  Cap'n Proto's build from plain structs and copy to a flat array, both new;
//               CapnpBuildReused: into a reused first segment, written into a reused buffer
//   CapnpRead   read (one segment) into plain structs, destroyed
//   Memcpy      our stored bytes into a buffer that is already there;  MemcpyFresh: into one
//               allocated (and given back) each time
//
// Every side is built from the same values, and each round trip is checked once per size to give
// back the content of the source (element, node, point, style and material counts and the sum of
// every point coordinate) before anything is timed. At the end a table of medians is printed, with
// each row's ratio to a memcpy of its own bytes into a reused buffer and to its like on every
// other side, with the bytes of each form and the peak heap of one load (every byte allocated at
// the peak, the result included, per stored byte; for the host path with and without the data
// object's copy of the received bytes).
// Each timed run starts with one untimed store or load of its own, as a host that sends payloads
// one after another is warmed up: the first store or load of a size pays for memory the process
// has not used before (on a machine where the system's fresh pages are dear, that is more than
// the store itself), the ones after it reuse what the one before gave back. So the repetitions
// can be interleaved at random, which spreads a shared machine's slow spells over every row
// rather than over the few rows that happen to run during one.
// Each row also counts the page faults of its timed iterations (faults, per iteration).
// Run pinned to one core:
//   taskset -c 2 build/release/bench/PayloadProtoBench --benchmark_repetitions=5
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true

#include "BenchPayload.h"
#include "ICommunicationProtocolData.h"
#include "IDbObjectArchiveUtils.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsStyleData.h"
#include "InplaceEditPayload.capnp.h"
#include "InplaceEditPayload.pb.h"
#include "InplaceEditPayload_generated.h"
#include "InplaceEditSharedContent.h"

#include <benchmark/benchmark.h>
#include <capnp/message.h>
#include <capnp/serialize.h>
#include <flatbuffers/flatbuffers.h>
#include <google/protobuf/arena.h>
#include <kj/exception.h>
#include <kj/io.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// ---- Peak heap: every malloc of the process is counted while g_tracking is set ----
extern "C" {
// These are glibc's own entry points to its allocator, declared by hand because no public header
// offers them. The malloc, calloc, realloc and free defined below replace the library's for the
// whole program, so they have to reach the real allocator under these names; calling malloc from
// inside malloc would recurse without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace
{
    // Counting is on only inside the three measured blocks of PayloadOf; at other times the hooks
    // below cost one test of this flag. The three variables are plain, without atomics or a lock,
    // so a count holds only while one thread allocates.
    bool g_tracking = false;
    // Usable bytes of the blocks allocated since the last reset and not yet given back. PayloadOf
    // sets it to zero together with g_peak just before it turns counting on.
    size_t g_current = 0;
    // The highest value g_current has reached since the reset. Frees never lower it, so it can be
    // read after the loaded object is already destroyed.
    size_t g_peak = 0;

    // Adds the usable size of the block, not the size asked for, because free receives only a
    // pointer and has to subtract the same figure. On 64-bit glibc a request for 100 bytes counts
    // as 104 here and as 104 again when it is freed.
    void Counted(void* p)
    {
        if (p && g_tracking)
        {
            g_current += malloc_usable_size(p);
            g_peak = std::max(g_peak, g_current);
        }
    }
    // Has to run while the block is still allocated, because malloc_usable_size reads the size
    // from the block's own header.
    void Uncounted(void* p)
    {
        if (p && g_tracking)
        {
            const size_t size = malloc_usable_size(p);
            // A block allocated before counting began can be freed while it is on, and its size
            // was never added. Stopping at zero keeps the unsigned count from wrapping: with 100
            // bytes counted, freeing an older block of 160 gives 0 rather than a huge number that
            // the next allocation would carry into g_peak.
            g_current = size > g_current ? 0 : g_current - size;
        }
    }
}

extern "C" {
// The standard library's operator new gets its memory from malloc, so C++ objects, vectors and
// strings are counted here as well as direct calls.
void* malloc(size_t size)
{
    void* p = __libc_malloc(size);
    Counted(p);
    return p;
}
void* calloc(size_t count, size_t size)
{
    void* p = __libc_calloc(count, size);
    Counted(p);
    return p;
}
void* realloc(void* old, size_t size)
{
    // The old block is taken off before the call, since afterwards its pointer may no longer be
    // valid. For this reason a block that moves is never counted twice, even though old and new
    // exist side by side while the bytes are copied.
    Uncounted(old);
    void* p = __libc_realloc(old, size);
    // When the block cannot be grown, realloc returns null and leaves the old one allocated, so
    // the old one goes back into the count.
    Counted(p ? p : old);
    return p;
}
void free(void* p)
{
    // The size is read first, then the block is released; the other way round would read the
    // header of a freed block. A null pointer passes through both calls without effect.
    Uncounted(p);
    __libc_free(p);
}
}

namespace
{
    using namespace varo;

    using namespace varo::bench;
    namespace fb = ztbench::fb;
    namespace cp = ztbench::cp;

    // ---- The content, both ways ----
    OwnerPtr<IGraphicsStyleData> StyleData(int s)
    {
        // Makes the style whose values MakeProto copies for index s. The line width tells the
        // styles apart: index 0 gets 1.0 and index 49 gets 50.0. Digest compares only the number
        // of styles, so a difference in these values between the sides would not show up in
        // PayloadOf's check.
        OwnerPtr<IGraphicsStyleData> style = bench::Made(IGraphicsStyleData::Create(), "style data");
        style->SetProjectionLineWidth(1.0 + s);
        return style;
    }
    OwnerPtr<IGraphicsMaterialData> MaterialData(int m)
    {
        // The material counterpart of StyleData, with the shininess set to the index so that no
        // two materials are equal. Here too Digest sees the number of materials and not their
        // values.
        OwnerPtr<IGraphicsMaterialData> material = bench::Made(IGraphicsMaterialData::Create(), "material data");
        material->SetShininess(m);
        return material;
    }

    OwnerPtr<InplaceEditSharedViewContent> MakeContent(int elements)
    {
        return MakePayloadContent(elements);
    }

    std::string Narrow(const std::wstring& text)
    {
        std::string out;
        for (wchar_t c : text)
            out += static_cast<char>(c < 0x80 ? c : '?');
        return out;
    }

    void SetLine(ztbench::LineAppearance& line, Color color, SmartColorMode smart, double width, LineWidthMode mode,
                 const std::wstring& type, double scale)
    {
        line.set_color(color.AsUInt32());
        line.set_color_smart(static_cast<int32_t>(smart));
        line.set_width(width);
        // The width mode is reduced to a flag: the value-initialised mode gives false and any
        // other mode gives true. The two peer formats built from this message inherit the flag.
        line.set_width_mode_pixel(mode != LineWidthMode());
        line.set_type_name(Narrow(type));
        line.set_type_scale(scale);
    }

    void SetVec3(ztbench::Vec3& out, const Vector3d& v)
    {
        out.set_x(v.GetX());
        out.set_y(v.GetY());
        out.set_z(v.GetZ());
    }

    ztbench::ViewContent MakeProto(const InplaceEditSharedViewContent& content)
    {
        // Builds the protobuf message, from which MakeFlat then derives the FlatBuffers tree and
        // BuildCapnp the Cap'n Proto message, so a value set here reaches all three peers.
        // Elements and camera are read from the content, while styles and materials are made anew
        // by StyleData and MaterialData. The content must have a camera and each info a shape,
        // since both are used without a test for null.
        ztbench::ViewContent proto;
        // The name is a literal written as escaped bytes, so the message does not depend on the
        // encoding of this source; it is not read from the content.
        proto.set_view_name("\xE6\xA0\x87\xE9\xAB\x98 1");
        // Room for all elements is taken at once, so the array of element pointers does not grow
        // step by step. The cast is there because protobuf counts repeated fields in int.
        proto.mutable_element_infos()->Reserve(static_cast<int>(content.GetSharedElementInfos().size()));
        for (const OwnerPtr<InplaceEditSharedElementInfo>& info : content.GetSharedElementInfos())
        {
            ztbench::ElementInfo* pInfo = proto.add_element_infos();
            // Each element carries the same 16-byte uid, set here and not read from the info, so
            // every peer format spends room on it per element.
            pInfo->set_category_uid(std::string(16, '\0'));
            const IGraphicsElementShape* pShape = info->GetGRep();
            ztbench::GraphicsNode* pGRep = pInfo->mutable_grep();
            pGRep->set_element_id(pShape->GetElementId().AsInt64());
            pGRep->set_style_id(pShape->GetGraphicsStyleId().AsInt64());
            pGRep->set_material_id(pShape->GetGraphicsMaterialId().AsInt64());
            // Only the direct children of the shape are copied, which matches the payload's two
            // levels of shape and child nodes. A deeper tree would lose its lower levels here, and
            // DigestOf would not notice because it too looks at direct children only.
            for (size_t i = 0; i < pShape->GetChildCount(); ++i)
            {
                const IGraphicsNode* pNode = pShape->GetChild(i);
                ztbench::GraphicsNode* pChild = pGRep->add_children();
                pChild->set_element_id(pNode->GetElementId().AsInt64());
                pChild->set_style_id(pNode->GetGraphicsStyleId().AsInt64());
                pChild->set_material_id(pNode->GetGraphicsMaterialId().AsInt64());
                const Vector3dSpan points = pNode->GetPolylinePoints();
                // The points are laid out as one flat run of x, y, z values: 32 points become 96
                // doubles, or 768 bytes. The digests of the peer forms rely on this grouping by
                // three.
                pChild->mutable_polyline()->Reserve(static_cast<int>(points.size() * 3));
                for (const Vector3d& p : points)
                {
                    pChild->add_polyline(p.GetX());
                    pChild->add_polyline(p.GetY());
                    pChild->add_polyline(p.GetZ());
                }
            }
        }
        const InplaceEditSharedCameraInfo* pCamera = content.GetCameraInfo();
        ztbench::CameraInfo* pProtoCamera = proto.mutable_camera_info();
        pProtoCamera->set_type(pCamera->GetType());
        SetVec3(*pProtoCamera->mutable_position(), pCamera->GetPosition());
        SetVec3(*pProtoCamera->mutable_direction(), pCamera->GetDirection());
        SetVec3(*pProtoCamera->mutable_up_direction(), pCamera->GetUpDirection());
        pProtoCamera->set_aspect_ratio(pCamera->GetAspectRatio());
        pProtoCamera->set_near_dist(pCamera->GetNearDist());
        pProtoCamera->set_far_dist(pCamera->GetFarDist());
        pProtoCamera->set_field_of_view(pCamera->GetFieldOfView());
        pProtoCamera->set_ortho_window_height(pCamera->GetOrthoWindowHeight());
        // Styles get the ids 1000, 1001 and so on, so index 49 gets 1049; materials start at 2000
        // in the same way. The temporary style object is destroyed at the end of each turn, after
        // its values have been copied into the message.
        for (int s = 0; s < kStyles; ++s)
        {
            OwnerPtr<IGraphicsStyleData> d = StyleData(s);
            ztbench::StyleInfo* pStyle = proto.add_style_infos();
            pStyle->set_style_id(1000 + s);
            pStyle->set_color(d->GetColor().AsUInt32());
            pStyle->set_transparency(d->GetTransparency());
            SetLine(*pStyle->mutable_projection_line(), d->GetProjectionLineColor(),
                    d->GetProjectionLineSmartColorMode(), d->GetProjectionLineWidth(),
                    d->GetProjectionLineWidthMode(), d->GetProjectionLineTypeName(), d->GetProjectionLineTypeScale());
            // This flag is a constant and is not read from the style data, as is the texture flag
            // of the materials further down.
            pStyle->set_projection_line_color_alpha_enabled(true);
            SetLine(*pStyle->mutable_section_line(), d->GetSectionLineColor(), d->GetSectionLineSmartColorMode(),
                    d->GetSectionLineWidth(), d->GetSectionLineWidthMode(), d->GetSectionLineTypeName(),
                    d->GetSectionLineTypeScale());
            SetLine(*pStyle->mutable_hidden_line(), d->GetHiddenLineColor(), d->GetHiddenLineSmartColorMode(),
                    d->GetHiddenLineWidth(), d->GetHiddenLineWidthMode(), d->GetHiddenLineTypeName(),
                    d->GetHiddenLineTypeScale());
            pStyle->set_projection_face_hatch_color(d->GetProjectionFaceHatchColor().AsUInt32());
            pStyle->set_projection_face_hatch_line_width(d->GetProjectionFaceHatchLineWidth());
            pStyle->set_projection_face_hatch_pattern(Narrow(d->GetProjectionFaceHatchPattern()));
            pStyle->set_projection_face_hatch_scale(d->GetProjectionFaceHatchScale());
            pStyle->set_projection_face_hatch_rotation(d->GetProjectionFaceHatchRotation());
            pStyle->set_section_face_hatch_color(d->GetSectionFaceHatchColor().AsUInt32());
            pStyle->set_section_face_hatch_pattern(Narrow(d->GetSectionFaceHatchPattern()));
            pStyle->set_section_face_hatch_scale(d->GetSectionFaceHatchScale());
            pStyle->set_section_face_hatch_rotation(d->GetSectionFaceHatchRotation());
        }
        for (int m = 0; m < kMaterials; ++m)
        {
            OwnerPtr<IGraphicsMaterialData> d = MaterialData(m);
            ztbench::MaterialInfo* pMaterial = proto.add_material_infos();
            pMaterial->set_material_id(2000 + m);
            pMaterial->set_ambient(d->GetAmbient().AsUInt32());
            pMaterial->set_diffuse(d->GetDiffuse().AsUInt32());
            pMaterial->set_specular(d->GetSpecular().AsUInt32());
            pMaterial->set_transparency(d->GetTransparency());
            pMaterial->set_shininess(d->GetShininess());
            pMaterial->set_diffuse_texture_enabled(true);
            pMaterial->set_diffuse_texture_file_path(Narrow(d->GetDiffuseTextureFilePath()));
            pMaterial->set_diffuse_texture_offset_x(d->GetDiffuseTextureOffset().GetX());
            pMaterial->set_diffuse_texture_offset_y(d->GetDiffuseTextureOffset().GetY());
            pMaterial->set_diffuse_texture_rotation(d->GetDiffuseTextureRotation());
            pMaterial->set_diffuse_texture_scale_x(d->GetDiffuseTextureScale().GetX());
            pMaterial->set_diffuse_texture_scale_y(d->GetDiffuseTextureScale().GetY());
        }
        return proto;
    }

    // ---- FlatBuffers' object tree and Cap'n Proto, from the protobuf message (the same values) ----
    std::unique_ptr<fb::LineAppearanceT> FlatLine(const ztbench::LineAppearance& line)
    {
        auto out = std::make_unique<fb::LineAppearanceT>();
        out->color = line.color();
        out->color_smart = line.color_smart();
        out->width = line.width();
        out->width_mode_pixel = line.width_mode_pixel();
        out->type_name = line.type_name();
        out->type_scale = line.type_scale();
        return out;
    }

    std::unique_ptr<fb::GraphicsNodeT> FlatNode(const ztbench::GraphicsNode& node)
    {
        // Copies the node and then calls itself for each child, so it follows a tree of any depth;
        // the payload needs one level of recursion. Every child is owned by its parent through a
        // unique_ptr, and the returned pointer owns the whole subtree.
        auto out = std::make_unique<fb::GraphicsNodeT>();
        out->element_id = node.element_id();
        out->style_id = node.style_id();
        out->material_id = node.material_id();
        out->polyline.assign(node.polyline().begin(), node.polyline().end());
        out->children.reserve(static_cast<size_t>(node.children_size()));
        for (const ztbench::GraphicsNode& child : node.children())
            out->children.push_back(FlatNode(child));
        return out;
    }

    std::unique_ptr<fb::Vec3> FlatVec(const ztbench::Vec3& v)
    {
        // Vec3 is a fixed-layout struct in FlatBuffers and not a table, so the object tree uses
        // the same type as the buffer and there is no separate Vec3T to fill.
        return std::make_unique<fb::Vec3>(v.x(), v.y(), v.z());
    }

    fb::ViewContentT MakeFlat(const ztbench::ViewContent& proto)
    {
        // Works from the protobuf message rather than from the content, so the two peers cannot
        // drift apart in values. It fills in each owned pointer of the tree: shape, camera with
        // its three vectors, and the three lines of each style. BuildCapnp dereferences these
        // without a test, so an optional part left null here would crash there.
        fb::ViewContentT out;
        out.view_name = proto.view_name();
        out.element_infos.reserve(static_cast<size_t>(proto.element_infos_size()));
        for (const ztbench::ElementInfo& info : proto.element_infos())
        {
            auto element = std::make_unique<fb::ElementInfoT>();
            // The uid arrives as a protobuf string and leaves as a vector of bytes; both hold raw
            // bytes with their length, so zero bytes inside survive.
            element->category_uid.assign(info.category_uid().begin(), info.category_uid().end());
            element->grep = FlatNode(info.grep());
            out.element_infos.push_back(std::move(element));
        }
        const ztbench::CameraInfo& camera = proto.camera_info();
        out.camera_info = std::make_unique<fb::CameraInfoT>();
        out.camera_info->type = camera.type();
        out.camera_info->position = FlatVec(camera.position());
        out.camera_info->direction = FlatVec(camera.direction());
        out.camera_info->up_direction = FlatVec(camera.up_direction());
        out.camera_info->aspect_ratio = camera.aspect_ratio();
        out.camera_info->near_dist = camera.near_dist();
        out.camera_info->far_dist = camera.far_dist();
        out.camera_info->field_of_view = camera.field_of_view();
        out.camera_info->ortho_window_height = camera.ortho_window_height();
        for (const ztbench::StyleInfo& s : proto.style_infos())
        {
            auto style = std::make_unique<fb::StyleInfoT>();
            style->style_id = s.style_id();
            style->color = s.color();
            style->transparency = s.transparency();
            style->projection_line = FlatLine(s.projection_line());
            style->projection_line_color_alpha_enabled = s.projection_line_color_alpha_enabled();
            style->section_line = FlatLine(s.section_line());
            style->hidden_line = FlatLine(s.hidden_line());
            style->projection_face_hatch_color = s.projection_face_hatch_color();
            style->projection_face_hatch_line_width = s.projection_face_hatch_line_width();
            style->projection_face_hatch_pattern = s.projection_face_hatch_pattern();
            style->projection_face_hatch_scale = s.projection_face_hatch_scale();
            style->projection_face_hatch_rotation = s.projection_face_hatch_rotation();
            style->section_face_hatch_color = s.section_face_hatch_color();
            style->section_face_hatch_pattern = s.section_face_hatch_pattern();
            style->section_face_hatch_scale = s.section_face_hatch_scale();
            style->section_face_hatch_rotation = s.section_face_hatch_rotation();
            out.style_infos.push_back(std::move(style));
        }
        for (const ztbench::MaterialInfo& m : proto.material_infos())
        {
            auto material = std::make_unique<fb::MaterialInfoT>();
            material->material_id = m.material_id();
            material->ambient = m.ambient();
            material->diffuse = m.diffuse();
            material->specular = m.specular();
            material->transparency = m.transparency();
            material->shininess = m.shininess();
            material->diffuse_texture_enabled = m.diffuse_texture_enabled();
            material->diffuse_texture_file_path = m.diffuse_texture_file_path();
            material->diffuse_texture_offset_x = m.diffuse_texture_offset_x();
            material->diffuse_texture_offset_y = m.diffuse_texture_offset_y();
            material->diffuse_texture_rotation = m.diffuse_texture_rotation();
            material->diffuse_texture_scale_x = m.diffuse_texture_scale_x();
            material->diffuse_texture_scale_y = m.diffuse_texture_scale_y();
            out.material_infos.push_back(std::move(material));
        }
        return out;
    }

    // FlatBuffers' Pack of the object tree into a builder (cleared first when it is reused).
    void PackFlat(flatbuffers::FlatBufferBuilder& builder, const fb::ViewContentT& flat)
    {
        // Clear drops the content but keeps the builder's buffer, which is what BM_FlatPackReused
        // measures; on a new builder there is nothing to drop. Without it a second Pack would
        // append to a buffer that is already finished.
        builder.Clear();
        fb::FinishViewContentBuffer(builder, fb::ViewContent::Pack(builder, &flat));
    }

    // Verifies a FlatBuffers buffer as a receiver must (the payload holds far more tables than
    // the verifier's default allows) and returns its root, or null.
    const fb::ViewContent* VerifiedFlat(const std::vector<uint8_t>& bytes)
    {
        // The arguments after the size are the deepest nesting and the largest number of tables
        // accepted. An element takes 6 tables (info, shape, 4 children), so N = 100,000 needs
        // about 600,000 of the 100,000,000 allowed, and the nesting of root, info, shape and child
        // stays far below 64.
        flatbuffers::Verifier verifier(bytes.data(), bytes.size(), 64, 100000000);
        // Verification has to come before GetViewContent, which merely follows the root offset and
        // checks nothing. The pointer returned points into the given bytes, so it is valid only
        // while that vector lives unchanged.
        return fb::VerifyViewContentBuffer(verifier) ? fb::GetViewContent(bytes.data()) : nullptr;
    }

    // Cap'n Proto: built from the plain structs (FlatBuffers' object tree types: vectors, strings,
    // owned children), read back into them.
    void SetCapnpLine(cp::LineAppearance::Builder out, const fb::LineAppearanceT& line)
    {
        out.setColor(line.color);
        out.setColorSmart(line.color_smart);
        out.setWidth(line.width);
        out.setWidthModePixel(line.width_mode_pixel);
        out.setTypeName(line.type_name);
        out.setTypeScale(line.type_scale);
    }

    void SetCapnpNode(cp::GraphicsNode::Builder out, const fb::GraphicsNodeT& node)
    {
        // Writes one node and its subtree into space that the parent's list has already set aside.
        out.setElementId(node.element_id);
        out.setStyleId(node.style_id);
        out.setMaterialId(node.material_id);
        // ArrayPtr is a view of the vector's memory, so no intermediate array is made; the setter
        // copies the doubles into the message.
        out.setPolyline(kj::ArrayPtr<const double>(node.polyline.data(), node.polyline.size()));
        // A Cap'n Proto list has a fixed length, so the number of children must be known before
        // the first is written. A second init of the same field would allocate a new list and
        // leave the old one as dead space in the message, so it is done once per node.
        auto children = out.initChildren(static_cast<unsigned>(node.children.size()));
        for (unsigned i = 0; i < node.children.size(); ++i)
            SetCapnpNode(children[i], *node.children[i]);
    }

    void SetCapnpVec(cp::Vec3::Builder out, const fb::Vec3& v)
    {
        out.setX(v.x());
        out.setY(v.y());
        out.setZ(v.z());
    }

    void BuildCapnp(capnp::MessageBuilder& message, const fb::ViewContentT& flat)
    {
        // Fills an empty message from the object tree; callers hand over a new builder each time.
        // The builder decides where the memory comes from, so the same code serves the growing
        // heap segments of BM_CapnpBuild and the reused segment of BuildCapnpReused. The tree must
        // be complete, as MakeFlat leaves it.
        cp::ViewContent::Builder root = message.initRoot<cp::ViewContent>();
        root.setViewName(flat.view_name);
        auto infos = root.initElementInfos(static_cast<unsigned>(flat.element_infos.size()));
        for (unsigned i = 0; i < flat.element_infos.size(); ++i)
        {
            const fb::ElementInfoT& info = *flat.element_infos[i];
            infos[i].setCategoryUid(kj::ArrayPtr<const kj::byte>(info.category_uid.data(), info.category_uid.size()));
            SetCapnpNode(infos[i].initGrep(), *info.grep);
        }
        const fb::CameraInfoT& camera = *flat.camera_info;
        cp::CameraInfo::Builder outCamera = root.initCameraInfo();
        outCamera.setType(camera.type);
        SetCapnpVec(outCamera.initPosition(), *camera.position);
        SetCapnpVec(outCamera.initDirection(), *camera.direction);
        SetCapnpVec(outCamera.initUpDirection(), *camera.up_direction);
        outCamera.setAspectRatio(camera.aspect_ratio);
        outCamera.setNearDist(camera.near_dist);
        outCamera.setFarDist(camera.far_dist);
        outCamera.setFieldOfView(camera.field_of_view);
        outCamera.setOrthoWindowHeight(camera.ortho_window_height);
        auto styles = root.initStyleInfos(static_cast<unsigned>(flat.style_infos.size()));
        for (unsigned i = 0; i < flat.style_infos.size(); ++i)
        {
            const fb::StyleInfoT& s = *flat.style_infos[i];
            cp::StyleInfo::Builder style = styles[i];
            style.setStyleId(s.style_id);
            style.setColor(s.color);
            style.setTransparency(s.transparency);
            SetCapnpLine(style.initProjectionLine(), *s.projection_line);
            style.setProjectionLineColorAlphaEnabled(s.projection_line_color_alpha_enabled);
            SetCapnpLine(style.initSectionLine(), *s.section_line);
            SetCapnpLine(style.initHiddenLine(), *s.hidden_line);
            style.setProjectionFaceHatchColor(s.projection_face_hatch_color);
            style.setProjectionFaceHatchLineWidth(s.projection_face_hatch_line_width);
            style.setProjectionFaceHatchPattern(s.projection_face_hatch_pattern);
            style.setProjectionFaceHatchScale(s.projection_face_hatch_scale);
            style.setProjectionFaceHatchRotation(s.projection_face_hatch_rotation);
            style.setSectionFaceHatchColor(s.section_face_hatch_color);
            style.setSectionFaceHatchPattern(s.section_face_hatch_pattern);
            style.setSectionFaceHatchScale(s.section_face_hatch_scale);
            style.setSectionFaceHatchRotation(s.section_face_hatch_rotation);
        }
        auto materials = root.initMaterialInfos(static_cast<unsigned>(flat.material_infos.size()));
        for (unsigned i = 0; i < flat.material_infos.size(); ++i)
        {
            const fb::MaterialInfoT& m = *flat.material_infos[i];
            cp::MaterialInfo::Builder material = materials[i];
            material.setMaterialId(m.material_id);
            material.setAmbient(m.ambient);
            material.setDiffuse(m.diffuse);
            material.setSpecular(m.specular);
            material.setTransparency(m.transparency);
            material.setShininess(m.shininess);
            material.setDiffuseTextureEnabled(m.diffuse_texture_enabled);
            material.setDiffuseTextureFilePath(m.diffuse_texture_file_path);
            material.setDiffuseTextureOffsetX(m.diffuse_texture_offset_x);
            material.setDiffuseTextureOffsetY(m.diffuse_texture_offset_y);
            material.setDiffuseTextureRotation(m.diffuse_texture_rotation);
            material.setDiffuseTextureScaleX(m.diffuse_texture_scale_x);
            material.setDiffuseTextureScaleY(m.diffuse_texture_scale_y);
        }
    }

    std::unique_ptr<fb::LineAppearanceT> PlainLine(cp::LineAppearance::Reader line)
    {
        auto out = std::make_unique<fb::LineAppearanceT>();
        out->color = line.getColor();
        out->color_smart = line.getColorSmart();
        out->width = line.getWidth();
        out->width_mode_pixel = line.getWidthModePixel();
        // Text fields are read through their C string, so the name is copied up to its first zero
        // byte into a string of its own. Nothing in the plain structs points back into the
        // message, which may go once the read is done.
        out->type_name = line.getTypeName().cStr();
        out->type_scale = line.getTypeScale();
        return out;
    }

    std::unique_ptr<fb::GraphicsNodeT> PlainNode(cp::GraphicsNode::Reader node)
    {
        // The reverse of SetCapnpNode: reads a node and, by recursion, its children into owned
        // structs. Both vectors are reserved from the list sizes first, so a polyline of 96 values
        // costs one allocation and not several.
        auto out = std::make_unique<fb::GraphicsNodeT>();
        out->element_id = node.getElementId();
        out->style_id = node.getStyleId();
        out->material_id = node.getMaterialId();
        const auto polyline = node.getPolyline();
        out->polyline.reserve(polyline.size());
        for (double v : polyline)
            out->polyline.push_back(v);
        const auto children = node.getChildren();
        out->children.reserve(children.size());
        for (cp::GraphicsNode::Reader child : children)
            out->children.push_back(PlainNode(child));
        return out;
    }

    std::unique_ptr<fb::Vec3> PlainVec(cp::Vec3::Reader v)
    {
        return std::make_unique<fb::Vec3>(v.getX(), v.getY(), v.getZ());
    }

    // Reads a Cap'n Proto message (limits raised to the payload's size, as a receiver of it must)
    // into the plain structs; false when the bytes do not hold one.
    bool ReadCapnp(kj::ArrayPtr<const capnp::word> words, fb::ViewContentT& out)
    {
        capnp::ReaderOptions options;
        // The reader counts the words it visits and refuses a message beyond its limit, which is 8
        // million words unless raised. At N = 100,000 the coordinates alone are 100,000 x 4 x 96 =
        // 38.4 million doubles of one word each. Twice the message size leaves room for this
        // single pass while still bounding bytes whose pointers lead to the same data over and
        // over.
        options.traversalLimitInWords = words.size() * 2;
        bool ok = false;
        // Cap'n Proto reports malformed bytes by an exception, possibly deep inside the read,
        // since pointers are checked as they are followed. It is caught here and becomes a false
        // result; the output may then be partly filled, so callers must not use it.
        kj::Maybe<kj::Exception> failure = kj::runCatchingExceptions(
            [&]
            {
                capnp::FlatArrayMessageReader reader(words, options);
                cp::ViewContent::Reader root = reader.getRoot<cp::ViewContent>();
                out.view_name = root.getViewName().cStr();
                const auto infos = root.getElementInfos();
                out.element_infos.reserve(infos.size());
                for (cp::ElementInfo::Reader info : infos)
                {
                    auto element = std::make_unique<fb::ElementInfoT>();
                    const auto uid = info.getCategoryUid();
                    element->category_uid.assign(uid.begin(), uid.end());
                    element->grep = PlainNode(info.getGrep());
                    out.element_infos.push_back(std::move(element));
                }
                const cp::CameraInfo::Reader camera = root.getCameraInfo();
                out.camera_info = std::make_unique<fb::CameraInfoT>();
                out.camera_info->type = camera.getType();
                out.camera_info->position = PlainVec(camera.getPosition());
                out.camera_info->direction = PlainVec(camera.getDirection());
                out.camera_info->up_direction = PlainVec(camera.getUpDirection());
                out.camera_info->aspect_ratio = camera.getAspectRatio();
                out.camera_info->near_dist = camera.getNearDist();
                out.camera_info->far_dist = camera.getFarDist();
                out.camera_info->field_of_view = camera.getFieldOfView();
                out.camera_info->ortho_window_height = camera.getOrthoWindowHeight();
                for (cp::StyleInfo::Reader s : root.getStyleInfos())
                {
                    auto style = std::make_unique<fb::StyleInfoT>();
                    style->style_id = s.getStyleId();
                    style->color = s.getColor();
                    style->transparency = s.getTransparency();
                    style->projection_line = PlainLine(s.getProjectionLine());
                    style->projection_line_color_alpha_enabled = s.getProjectionLineColorAlphaEnabled();
                    style->section_line = PlainLine(s.getSectionLine());
                    style->hidden_line = PlainLine(s.getHiddenLine());
                    style->projection_face_hatch_color = s.getProjectionFaceHatchColor();
                    style->projection_face_hatch_line_width = s.getProjectionFaceHatchLineWidth();
                    style->projection_face_hatch_pattern = s.getProjectionFaceHatchPattern().cStr();
                    style->projection_face_hatch_scale = s.getProjectionFaceHatchScale();
                    style->projection_face_hatch_rotation = s.getProjectionFaceHatchRotation();
                    style->section_face_hatch_color = s.getSectionFaceHatchColor();
                    style->section_face_hatch_pattern = s.getSectionFaceHatchPattern().cStr();
                    style->section_face_hatch_scale = s.getSectionFaceHatchScale();
                    style->section_face_hatch_rotation = s.getSectionFaceHatchRotation();
                    out.style_infos.push_back(std::move(style));
                }
                for (cp::MaterialInfo::Reader m : root.getMaterialInfos())
                {
                    auto material = std::make_unique<fb::MaterialInfoT>();
                    material->material_id = m.getMaterialId();
                    material->ambient = m.getAmbient();
                    material->diffuse = m.getDiffuse();
                    material->specular = m.getSpecular();
                    material->transparency = m.getTransparency();
                    material->shininess = m.getShininess();
                    material->diffuse_texture_enabled = m.getDiffuseTextureEnabled();
                    material->diffuse_texture_file_path = m.getDiffuseTextureFilePath().cStr();
                    material->diffuse_texture_offset_x = m.getDiffuseTextureOffsetX();
                    material->diffuse_texture_offset_y = m.getDiffuseTextureOffsetY();
                    material->diffuse_texture_rotation = m.getDiffuseTextureRotation();
                    material->diffuse_texture_scale_x = m.getDiffuseTextureScaleX();
                    material->diffuse_texture_scale_y = m.getDiffuseTextureScaleY();
                    out.material_infos.push_back(std::move(material));
                }
                // Set as the very last step, so it stays false whenever the read stops early.
                ok = true;
            });
        return ok && failure == nullptr;
    }

    // Cap'n Proto's build into a first segment and an output buffer that are reused: the segment
    // must be zero when it is handed over, and the builder zeroes what it used when it goes.
    struct CapnpReused
    {
        // Handed to the builder as its first segment on every build. If a message outgrew it, the
        // builder would take further segments from the heap, so it is sized for the whole message.
        kj::Array<capnp::word> segment;
        // Receives the serialized message, segment table included. Each build writes from its
        // start, over the message before.
        kj::Array<capnp::word> out;
        // Length in words of the last message written to the output buffer, which may be longer
        // than the message. PayloadOf copies just this many words.
        size_t outWords = 0;
    };

    bool BuildCapnpReused(CapnpReused& reused, const fb::ViewContentT& flat)
    {
        // The builder borrows the segment and clears the part it used in its destructor, at the
        // end of this function. That restores the all-zero state the next call depends on, and the
        // cost of clearing falls inside the timed build.
        capnp::MallocMessageBuilder message(reused.segment.asPtr());
        BuildCapnp(message, flat);
        const kj::ArrayPtr<const kj::ArrayPtr<const capnp::word>> segments = message.getSegmentsForOutput();
        const size_t words = capnp::computeSerializedSizeInWords(segments);
        // The size is tested before anything is written, because the array stream cannot grow. On
        // false the output buffer and its recorded length still describe the previous message.
        if (words > reused.out.size())
            return false;
        kj::ArrayOutputStream stream(reused.out.asBytes());
        capnp::writeMessage(stream, segments);
        reused.outWords = words;
        return true;
    }

    // A segment and an output buffer for a message of up to messageWords words.
    CapnpReused MakeCapnpReused(size_t messageWords)
    {
        // The one length serves both buffers, so it has to cover the segment table as well as the
        // content. For a message in one segment the table is one word: a 4-byte segment count and
        // a 4-byte segment size.
        CapnpReused reused;
        reused.segment = kj::heapArray<capnp::word>(messageWords);
        // heapArray leaves the words uninitialised, while the builder takes the memory to be zero
        // and does not write fields that hold their default. Skipping this would leave stray bytes
        // in the first message.
        std::memset(static_cast<void*>(reused.segment.begin()), 0, reused.segment.asBytes().size());
        reused.out = kj::heapArray<capnp::word>(messageWords);
        return reused;
    }

    // ---- Equal content ----
    struct Digest
    {
        // A small summary that can be computed from each form of the payload and compared between
        // them. It covers counts and point coordinates; ids, the camera and the values of styles
        // and materials are outside it.
        size_t elements = 0;
        size_t nodes = 0;
        size_t points = 0;
        size_t styles = 0;
        size_t materials = 0;
        // Floating-point addition depends on its order, and the sums are compared exactly. So each
        // DigestOf first adds x, y and z of a point and then adds that to the total, going by
        // element, node and point. An overload that added the coordinates one by one could differ
        // in the last bits and fail the check for equal content.
        double sum = 0;
        bool operator==(const Digest& o) const
        {
            // The comparison has no tolerance, which suits coordinates that are copied as whole
            // doubles. A NaN among them would make a digest unequal even to itself.
            return elements == o.elements && nodes == o.nodes && points == o.points && styles == o.styles &&
                   materials == o.materials && sum == o.sum;
        }
    };

    Digest DigestOf(const InplaceEditSharedViewContent& content)
    {
        // Summarises our own content, both the source and what the two load paths give back.
        // PayloadOf takes the digest of the source as the expected value for all the others.
        Digest d;
        d.elements = content.GetSharedElementInfos().size();
        d.styles = content.GetStyleInfos().size();
        d.materials = content.GetMaterialInfos().size();
        for (const OwnerPtr<InplaceEditSharedElementInfo>& info : content.GetSharedElementInfos())
        {
            const IGraphicsElementShape* pShape = info->GetGRep();
            // The null test sits in the loop condition, so an element without a shape still counts
            // as an element but adds no nodes. After a load this shows as a smaller node count
            // instead of a crash.
            for (size_t i = 0; pShape && i < pShape->GetChildCount(); ++i)
            {
                ++d.nodes;
                for (const Vector3d& p : pShape->GetChild(i)->GetPolylinePoints())
                {
                    ++d.points;
                    d.sum += p.GetX() + p.GetY() + p.GetZ();
                }
            }
        }
        return d;
    }

    Digest DigestOf(const ztbench::ViewContent& proto)
    {
        Digest d;
        d.elements = static_cast<size_t>(proto.element_infos_size());
        d.styles = static_cast<size_t>(proto.style_infos_size());
        d.materials = static_cast<size_t>(proto.material_infos_size());
        for (const ztbench::ElementInfo& info : proto.element_infos())
        {
            for (const ztbench::GraphicsNode& node : info.grep().children())
            {
                ++d.nodes;
                d.points += static_cast<size_t>(node.polyline_size()) / 3;
                const double* p = node.polyline().data();
                // Steps through whole triples: with 96 values k runs from 0 to 93 and gives 32
                // points. Values left over at the end, fewer than three, are ignored, in line with
                // the division by 3 above.
                for (int k = 0; k + 2 < node.polyline_size(); k += 3)
                    d.sum += p[k] + p[k + 1] + p[k + 2];
            }
        }
        return d;
    }

    Digest DigestOf(const fb::ViewContentT& flat)
    {
        // Serves three trees: the one MakeFlat built, the one FlatBuffers unpacked and the ones
        // ReadCapnp filled.
        Digest d;
        d.elements = flat.element_infos.size();
        d.styles = flat.style_infos.size();
        d.materials = flat.material_infos.size();
        for (const auto& info : flat.element_infos)
        {
            for (size_t i = 0; info->grep && i < info->grep->children.size(); ++i)
            {
                const std::vector<double>& p = info->grep->children[i]->polyline;
                ++d.nodes;
                d.points += p.size() / 3;
                for (size_t k = 0; k + 2 < p.size(); k += 3)
                    d.sum += p[k] + p[k + 1] + p[k + 2];
            }
        }
        return d;
    }

    // Reads every point of a verified FlatBuffers buffer where it lies.
    Digest DigestOf(const fb::ViewContent& flat)
    {
        Digest d;
        // In a FlatBuffers table a field that was not written reads as a null pointer, so lists
        // are tested before use here and below. A missing list counts as empty.
        d.styles = flat.style_infos() ? flat.style_infos()->size() : 0;
        d.materials = flat.material_infos() ? flat.material_infos()->size() : 0;
        if (!flat.element_infos())
            return d;
        d.elements = flat.element_infos()->size();
        for (const fb::ElementInfo* pInfo : *flat.element_infos())
        {
            if (!pInfo->grep() || !pInfo->grep()->children())
                continue;
            for (const fb::GraphicsNode* pNode : *pInfo->grep()->children())
            {
                ++d.nodes;
                const flatbuffers::Vector<double>* pPoints = pNode->polyline();
                if (!pPoints)
                    continue;
                d.points += pPoints->size() / 3;
                for (flatbuffers::uoffset_t k = 0; k + 2 < pPoints->size(); k += 3)
                    d.sum += pPoints->Get(k) + pPoints->Get(k + 1) + pPoints->Get(k + 2);
            }
        }
        return d;
    }

    // ---- Per size ----
    struct Payload
    {
        // All forms of one payload size, kept together so that every benchmark of that size works
        // on the same bytes. PayloadOf fills the members in order, as later ones are derived from
        // earlier ones: the message from the content, the object tree from the message, the
        // FlatBuffers and Cap'n Proto bytes from the tree.
        OwnerPtr<InplaceEditSharedViewContent> content;
        std::vector<char> bytes; // StoreDbObject's
        std::vector<char> message; // the message data's payload (type code + bytes)
        ztbench::ViewContent proto;
        std::string protoBytes;
        fb::ViewContentT flat; // FlatBuffers' object tree, also the plain structs Cap'n Proto reads into
        std::vector<uint8_t> flatBytes;
        kj::Array<capnp::word> capnpBytes; // one segment, as the reused build writes it
        // Becomes true only when every form has been built, read back and found to have the digest
        // of the source. An early return from PayloadOf leaves it false, and then each benchmark
        // of this size is skipped with an error.
        bool ok = false;
        // Peak heap divided by the size of the stored bytes: 250 MB at the peak for 100 MB stored
        // gives 2.5. The two host figures below use the same divisor and not the size of the
        // message, so the three can be compared directly.
        double loadPeakRatio = 0;
        double hostLoadPeakRatio = 0;
        double hostGetPeakRatio = 0;
    };

    OwnerPtr<NdbObject> HostLoad(const std::vector<char>& message)
    {
        // Goes the way of a received message: a data object in load mode takes the bytes, then
        // turns them into an object. Either failure gives a null result. The data object is
        // destroyed on return, so that too belongs to the time of BM_HostLoad.
        OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Load);
        // The length is passed as a 32-bit signed number, so a message must stay below 2 GiB. The
        // coordinates of 100,000 elements take about 307 MB, while ten times as many elements
        // would not fit.
        if (!data || !data->SetRawData(message.data(), static_cast<int32_t>(message.size())))
            return OwnerPtr<NdbObject>();
        return data->GetDataAsNdbObject();
    }

    const Payload& PayloadOf(int elements)
    {
        // Each size is built on first use and kept until the program ends. The payload lives on
        // the heap behind a unique_ptr, so references handed out earlier stay valid when another
        // size is added. A size that failed is kept as well, with ok false, and is not tried
        // again.
        static std::map<int, std::unique_ptr<Payload>> s_payloads;
        std::unique_ptr<Payload>& payload = s_payloads[elements];
        if (payload)
            return *payload;
        payload.reset(new Payload());
        payload->content = MakeContent(elements);
        std::wstring error;
        if (!IDbObjectArchiveUtils::StoreDbObject(payload->content.get(), payload->bytes, error))
        {
            std::fprintf(stderr, "store failed: %ls\n", error.c_str());
            return *payload;
        }
        OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
        if (!data || !data->SetData(payload->content.get()))
            return *payload;
        // The bytes belong to the data object, so they are copied into a vector of our own that
        // lasts as long as the payload.
        payload->message.assign(data->GetData(), data->GetData() + data->GetDataSize());
        payload->proto = MakeProto(*payload->content);
        payload->proto.SerializeToString(&payload->protoBytes);
        payload->flat = MakeFlat(payload->proto);
        {
            flatbuffers::FlatBufferBuilder builder;
            PackFlat(builder, payload->flat);
            // FlatBuffers fills its buffer from the end towards the front, so the finished bytes
            // start at GetBufferPointer and not at the start of the allocation. They are copied
            // out before the builder goes at the end of this block.
            payload->flatBytes.assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
        }
        kj::Array<capnp::word> capnpFresh;
        {
            capnp::MallocMessageBuilder message;
            BuildCapnp(message, payload->flat);
            capnpFresh = capnp::messageToFlatArray(message);
            // The first build, which may be spread over several segments, is used to learn the
            // size. The 8 extra words leave room for the segment table that is written in front of
            // the content.
            CapnpReused reused = MakeCapnpReused(message.sizeInWords() + 8);
            // The second build lands in one segment, and its serialized form becomes the reference
            // for reading and for the byte counts. If it did not fit, capnpBytes would stay empty
            // and the check below would fail for this size.
            if (BuildCapnpReused(reused, payload->flat))
                payload->capnpBytes = kj::heapArray<capnp::word>(reused.out.begin(), reused.outWords);
        }

        // The same content on every side: the source, what each of our paths loads, what
        // protobuf parses.
        const Digest expected = DigestOf(*payload->content);
        bool ok = false;
        OwnerPtr<IDbObject> loaded = IDbObjectArchiveUtils::LoadDbObject(payload->bytes, ok, error);
        // The loader returns a general object, so the cast also checks that the right type came
        // back; a null result ends in ok being false.
        const auto* pLoaded = loaded ? dynamic_cast<const InplaceEditSharedViewContent*>(loaded.get()) : nullptr;
        OwnerPtr<NdbObject> hostLoaded = HostLoad(payload->message);
        const auto* pHost = hostLoaded ? dynamic_cast<const InplaceEditSharedViewContent*>(hostLoaded.get()) : nullptr;
        ztbench::ViewContent parsed;
        const bool parsedOk = parsed.ParseFromString(payload->protoBytes);
        const fb::ViewContent* pFlat = VerifiedFlat(payload->flatBytes);
        fb::ViewContentT unpacked;
        if (pFlat)
            pFlat->UnPackTo(&unpacked);
        fb::ViewContentT fromCapnp;
        fb::ViewContentT fromCapnpFresh;
        // Both Cap'n Proto forms are read back: the one in a single segment and the one from the
        // ordinary builder, which takes the path across segments if there are several.
        const bool capnpOk = payload->capnpBytes.size() != 0 && ReadCapnp(payload->capnpBytes.asPtr(), fromCapnp) &&
                             ReadCapnp(capnpFresh.asPtr(), fromCapnpFresh);
        // The order of the conditions matters: each pointer is tested before the digest that
        // dereferences it. The last condition, a point count above zero, keeps a payload that is
        // empty on every side from passing as equal.
        payload->ok = ok && pLoaded && pHost && parsedOk && DigestOf(*pLoaded) == expected &&
                      DigestOf(*pHost) == expected && DigestOf(parsed) == expected &&
                      DigestOf(payload->proto) == expected && pFlat && DigestOf(payload->flat) == expected &&
                      DigestOf(*pFlat) == expected && DigestOf(unpacked) == expected && capnpOk &&
                      DigestOf(fromCapnp) == expected && DigestOf(fromCapnpFresh) == expected && expected.points > 0;
        if (!payload->ok)
            std::fprintf(stderr, "N = %d: the content differs between the two sides\n", elements);
        // The checked copies are released while counting is still off, so their memory does not
        // enter the measurements that follow.
        loaded = nullptr;
        hostLoaded = nullptr;

        // Peak heap of one load (everything allocated, result included) per stored byte. The
        // block a buffer would reuse is given back first, so that the host path's copy of the
        // received bytes is allocated, and counted, as a first load's is.
        NdbByteBuffer::ReleaseRecycledBlock();
        // Both counters start from zero, so the peak covers only what the load itself allocates,
        // not the payloads and buffers that are already in memory.
        g_current = g_peak = 0;
        g_tracking = true;
        {
            // The object lives only inside this block and is destroyed while counting is on. That
            // does not matter for the result, because the peak was reached before and frees do not
            // lower it.
            OwnerPtr<IDbObject> object = IDbObjectArchiveUtils::LoadDbObject(payload->bytes, ok, error);
        }
        g_tracking = false;
        payload->loadPeakRatio = double(g_peak) / double(payload->bytes.size());
        NdbByteBuffer::ReleaseRecycledBlock();
        g_current = g_peak = 0;
        g_tracking = true;
        {
            OwnerPtr<NdbObject> object = HostLoad(payload->message);
        }
        g_tracking = false;
        payload->hostLoadPeakRatio = double(g_peak) / double(payload->bytes.size());
        // The same without the data object's own copy of the received bytes (SetRawData).
        {
            OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Load);
            if (!data || !data->SetRawData(payload->message.data(), static_cast<int32_t>(payload->message.size())))
                return *payload;
            // The counters are reset only after SetRawData has run, so the copy it made is left
            // out and the figure shows the load alone.
            g_current = g_peak = 0;
            g_tracking = true;
            {
                OwnerPtr<NdbObject> object = data->GetDataAsNdbObject();
            }
            g_tracking = false;
        }
        payload->hostGetPeakRatio = double(g_peak) / double(payload->bytes.size());
        return *payload;
    }

    void Report(benchmark::State& state, const Payload& payload, size_t bytes)
    {
        // The library divides this total by the elapsed time to give bytes per second. Each caller
        // passes the size of its own format, so the rates of two formats refer to different
        // numbers of bytes for the same content.
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
        // The counter names set here are read back by TableReporter under the same strings, so a
        // name has to be changed in both places. The peak figures belong to the payload size and
        // are therefore the same on every row of that size.
        state.counters["bytes"] = static_cast<double>(bytes);
        state.counters["peak_load_per_byte"] = payload.loadPeakRatio;
        state.counters["peak_host_load_per_byte"] = payload.hostLoadPeakRatio;
        state.counters["peak_get_per_byte"] = payload.hostGetPeakRatio;
    }

// A macro and not a function, because it declares payload in the benchmark's own scope and has to
// return from the benchmark itself. The first use for a size builds and checks the payload, which
// takes long but happens before the timed loop starts.
#define ZT_PAYLOAD_OR_SKIP(state)                                                                                      \
    const Payload& payload = PayloadOf(static_cast<int>(state.range(0)));                                              \
    if (!payload.ok)                                                                                                   \
    {                                                                                                                  \
        state.SkipWithError("the payload could not be prepared");                                                      \
        return;                                                                                                        \
    }

    // Runs op (false: it failed) once untimed, then for the timed iterations. A host sends
    // payloads one after another, so a store or load finds the memory of its size that the one
    // before gave back; the untimed run makes that so whatever benchmark ran before this one
    // (with --benchmark_enable_random_interleaving, any of them).
    long MinorFaults()
    {
        // Minor faults are pages the kernel maps without reading from disk, counted for the whole
        // process since its start. Only the difference between two calls is of use; a failing
        // getrusage gives 0.
        rusage usage{};
        return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_minflt : 0;
    }

    // An exception from a peer's library ends the run as a failure, not the program.
    template <class Op> bool Safely(Op& op)
    {
        try
        {
            return op();
        }
        catch (...)
        {
            return false;
        }
    }

    // Everything op creates is also destroyed inside op, so giving back memory is part of the
    // timed work; what should survive from one iteration to the next has to be declared by the
    // caller outside the lambda. That is the whole difference between the fresh and the reused
    // benchmarks below.
    template <class Op> void RunWarm(benchmark::State& state, const char* failure, Op&& op)
    {
        if (!Safely(op))
        {
            state.SkipWithError(failure);
            return;
        }
        // The page faults of a timed run: fresh memory the system maps and zeroes is often more
        // of a store's or load's time than its own work, and depends on what ran before.
        const long faultsBefore = MinorFaults();
        for (auto _ : state)
        {
            if (!Safely(op))
            {
                state.SkipWithError(failure);
                // SkipWithError only marks the run as failed, and the loop has to be left
                // explicitly.
                break;
            }
        }
        // The count is taken over the whole loop and divided by its iterations: 5,000 faults in 10
        // iterations are reported as 500. The test avoids a division by zero when no iteration
        // ran.
        if (state.iterations())
            state.counters["faults"] =
                static_cast<double>(MinorFaults() - faultsBefore) / static_cast<double>(state.iterations());
    }

    void BM_HostStore(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "SetData failed",
                [&]
                {
                    // A new data object for every iteration, so its buffer is allocated, filled
                    // and released within the timed work.
                    OwnerPtr<ICommunicationProtocolData> data =
                        ICommunicationProtocolData::Create(CommunicationIOMode::Store);
                    if (!data || !data->SetData(payload.content.get()))
                        return false;
                    benchmark::DoNotOptimize(data->GetData());
                    return true;
                });
        // The rate is based on the message, which is the stored form plus its type code, and not
        // on the plain stored bytes.
        Report(state, payload, payload.message.size());
    }

    void BM_HostLoad(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "GetDataAsNdbObject failed",
                [&]
                {
                    OwnerPtr<NdbObject> object = HostLoad(payload.message);
                    benchmark::DoNotOptimize(object.get());
                    return bool(object);
                });
        Report(state, payload, payload.message.size());
    }

    void BM_Store(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        std::wstring error;
        RunWarm(state, "store failed",
                [&]
                {
                    // Declared inside the operation so that the vector starts without capacity
                    // each time; its growth and release are timed along with the store.
                    std::vector<char> bytes;
                    const bool ok = IDbObjectArchiveUtils::StoreDbObject(payload.content.get(), bytes, error);
                    benchmark::DoNotOptimize(bytes.data());
                    return ok;
                });
        Report(state, payload, payload.bytes.size());
    }

    void BM_StoreReused(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        std::wstring error;
        // Declared outside the operation: the untimed first run brings the vector to its full
        // capacity, and the timed runs write into memory that is already there.
        std::vector<char> bytes;
        RunWarm(state, "store failed",
                [&]
                {
                    const bool ok = IDbObjectArchiveUtils::StoreDbObject(payload.content.get(), bytes, error);
                    benchmark::DoNotOptimize(bytes.data());
                    return ok;
                });
        Report(state, payload, payload.bytes.size());
    }

    void LoadThrough(benchmark::State& state, NdbLoadPath path)
    {
        // Shared by the two load benchmarks, which differ only in the path set in the options. If
        // the payload is not usable, the macro returns from here, and the callers do nothing more
        // afterwards.
        ZT_PAYLOAD_OR_SKIP(state)
        std::wstring error;
        NdbLoadOptions options;
        options.path = path;
        RunWarm(state, "load failed",
                [&]
                {
                    bool ok = false;
                    OwnerPtr<IDbObject> object = IDbObjectArchiveUtils::LoadDbObject(
                        payload.bytes.data(), payload.bytes.size(), ok, error, options);
                    benchmark::DoNotOptimize(object.get());
                    return ok;
                });
        Report(state, payload, payload.bytes.size());
    }

    void BM_Load(benchmark::State& state)
    {
        LoadThrough(state, NdbLoadPath::Fastest);
    }

    void BM_LoadModel(benchmark::State& state)
    {
        LoadThrough(state, NdbLoadPath::MemoryModel);
    }

    void BM_ProtoSerialize(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "serialize failed",
                [&]
                {
                    std::string out;
                    const bool ok = payload.proto.SerializeToString(&out);
                    benchmark::DoNotOptimize(out.data());
                    return ok;
                });
        Report(state, payload, payload.protoBytes.size());
    }

    void BM_ProtoSerializeReused(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        std::string out;
        // The string above outlives the iterations, so the untimed run leaves it with enough
        // capacity for the same message again.
        RunWarm(state, "serialize failed",
                [&]
                {
                    const bool ok = payload.proto.SerializeToString(&out);
                    benchmark::DoNotOptimize(out.data());
                    return ok;
                });
        Report(state, payload, payload.protoBytes.size());
    }

    void BM_ProtoParse(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "parse failed",
                [&]
                {
                    // Parsing on the heap allocates nested messages one by one, and they are freed
                    // again when the message goes at the end of the operation; both are timed.
                    ztbench::ViewContent parsed;
                    const bool ok = parsed.ParseFromString(payload.protoBytes);
                    benchmark::DoNotOptimize(&parsed);
                    return ok;
                });
        Report(state, payload, payload.protoBytes.size());
    }

    void BM_ProtoArenaParse(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "parse failed",
                [&]
                {
                    // The parsed message and its parts live in the arena, so nothing is deleted
                    // singly: the arena gives back its blocks as a whole when it is destroyed. It
                    // is new in each iteration, so obtaining those blocks is timed as well.
                    google::protobuf::Arena arena;
                    auto* pParsed = google::protobuf::Arena::CreateMessage<ztbench::ViewContent>(&arena);
                    const bool ok = pParsed->ParseFromString(payload.protoBytes);
                    benchmark::DoNotOptimize(pParsed);
                    return ok;
                });
        Report(state, payload, payload.protoBytes.size());
    }

    void BM_Memcpy(benchmark::State& state)
    {
        // Runs without RunWarm because a copy cannot fail, and so it has no faults counter. The
        // vector is filled with zeros when it is made, which touches all of its pages before the
        // timing starts. This row is the base for the memcpy column of the final table.
        ZT_PAYLOAD_OR_SKIP(state)
        std::vector<char> copy(payload.bytes.size());
        for (auto _ : state)
        {
            std::memcpy(copy.data(), payload.bytes.data(), payload.bytes.size());
            // Tells the compiler that memory may be read elsewhere, so the copy cannot be dropped
            // although its result is never used.
            benchmark::ClobberMemory();
        }
        Report(state, payload, payload.bytes.size());
    }

    void BM_HostStoreReused(benchmark::State& state)
    {
        // One data object serves all iterations, and its buffer is grown by the untimed first run.
        // Otherwise the operation is that of BM_HostStore.
        ZT_PAYLOAD_OR_SKIP(state)
        OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
        RunWarm(state, "SetData failed",
                [&]
                {
                    if (!data->SetData(payload.content.get()))
                        return false;
                    benchmark::DoNotOptimize(data->GetData());
                    return true;
                });
        Report(state, payload, payload.message.size());
    }

    void BM_FlatPack(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "pack failed",
                [&]
                {
                    flatbuffers::FlatBufferBuilder builder;
                    PackFlat(builder, payload.flat);
                    benchmark::DoNotOptimize(builder.GetBufferPointer());
                    // Packing the same tree has to give the same number of bytes as the reference;
                    // a different size is reported as a failure instead of being timed as if it
                    // were equal work.
                    return builder.GetSize() == payload.flatBytes.size();
                });
        Report(state, payload, payload.flatBytes.size());
    }

    void BM_FlatPackReused(benchmark::State& state)
    {
        // The builder stays alive between iterations. PackFlat clears it each time but keeps its
        // buffer, so the timed runs need no growth.
        ZT_PAYLOAD_OR_SKIP(state)
        flatbuffers::FlatBufferBuilder builder;
        RunWarm(state, "pack failed",
                [&]
                {
                    PackFlat(builder, payload.flat);
                    benchmark::DoNotOptimize(builder.GetBufferPointer());
                    return builder.GetSize() == payload.flatBytes.size();
                });
        Report(state, payload, payload.flatBytes.size());
    }

    void BM_FlatUnPack(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "verify failed",
                [&]
                {
                    // Verification is repeated in every iteration and timed, since a receiver has
                    // to do it for each message; the same holds for BM_FlatTraverse.
                    const fb::ViewContent* pRoot = VerifiedFlat(payload.flatBytes);
                    if (!pRoot)
                        return false;
                    fb::ViewContentT unpacked;
                    pRoot->UnPackTo(&unpacked);
                    benchmark::DoNotOptimize(&unpacked);
                    return true;
                });
        Report(state, payload, payload.flatBytes.size());
    }

    void BM_FlatTraverse(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "verify failed",
                [&]
                {
                    const fb::ViewContent* pRoot = VerifiedFlat(payload.flatBytes);
                    if (!pRoot)
                        return false;
                    // The argument's type selects the overload that reads the buffer in place, so
                    // no object tree is built. Handing the sum to DoNotOptimize keeps the compiler
                    // from removing the traversal.
                    const Digest digest = DigestOf(*pRoot);
                    benchmark::DoNotOptimize(digest.sum);
                    return true;
                });
        Report(state, payload, payload.flatBytes.size());
    }

    void BM_CapnpBuild(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "build failed",
                [&]
                {
                    capnp::MallocMessageBuilder message;
                    BuildCapnp(message, payload.flat);
                    // Joins the builder's segments, with the segment table in front, into one new
                    // array. This copy is timed, because the other formats also end with their
                    // bytes in one piece.
                    kj::Array<capnp::word> words = capnp::messageToFlatArray(message);
                    benchmark::DoNotOptimize(words.begin());
                    return words.size() != 0;
                });
        // The size used is that of the stored single-segment form. It serves all three Cap'n Proto
        // rows, so their rates share one base.
        Report(state, payload, payload.capnpBytes.size() * sizeof(capnp::word));
    }

    void BM_CapnpBuildReused(benchmark::State& state)
    {
        // The stored form already includes its one-word segment table, so this length holds the
        // whole output exactly and gives the segment one word more than the content needs.
        ZT_PAYLOAD_OR_SKIP(state)
        CapnpReused reused = MakeCapnpReused(payload.capnpBytes.size());
        RunWarm(state, "build failed",
                [&]
                {
                    const bool ok = BuildCapnpReused(reused, payload.flat);
                    benchmark::DoNotOptimize(reused.out.begin());
                    return ok;
                });
        Report(state, payload, payload.capnpBytes.size() * sizeof(capnp::word));
    }

    void BM_CapnpRead(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        RunWarm(state, "read failed",
                [&]
                {
                    fb::ViewContentT plain;
                    const bool ok = ReadCapnp(payload.capnpBytes.asPtr(), plain);
                    benchmark::DoNotOptimize(&plain);
                    return ok;
                });
        Report(state, payload, payload.capnpBytes.size() * sizeof(capnp::word));
    }

    // memcpy of our stored bytes into a buffer allocated for it (and given back) every time.
    void BM_MemcpyFresh(benchmark::State& state)
    {
        ZT_PAYLOAD_OR_SKIP(state)
        for (auto _ : state)
        {
            // new char[] does not clear the memory, so the copy is the first to touch it. Against
            // BM_Memcpy this row shows what allocating, mapping and releasing a buffer of this
            // size adds.
            std::unique_ptr<char[]> copy(new char[payload.bytes.size()]);
            std::memcpy(copy.get(), payload.bytes.data(), payload.bytes.size());
            benchmark::DoNotOptimize(copy.get());
            benchmark::ClobberMemory();
        }
        Report(state, payload, payload.bytes.size());
    }

    // Collects the medians (or the single runs) and prints the table at the end.
    class TableReporter : public benchmark::ConsoleReporter
    {
    public:
        // Called by the library for each batch of results, with single runs and aggregates alike.
        // The console output stays as usual through the base class, and the figures for the final
        // table are picked out on the side.
        void ReportRuns(const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns(runs);
            for (const Run& run : runs)
            {
                if (run.error_occurred)
                    continue;
                // Of the aggregates only the median is kept; mean, deviation and the others are
                // passed over.
                const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
                if (run.run_type == Run::RT_Aggregate && !median)
                    continue;
                const std::string name = run.run_name.function_name;
                const int n = std::atoi(run.run_name.args.c_str());
                const double ms = run.GetAdjustedRealTime();
                auto& slot = m_ms[n][name];
                // A median replaces single runs, and a single run never replaces a median. Single
                // runs of 10, 12 and 11 ms overwrite each other until the median, 11, is stored
                // with its mark. Without repetitions no median arrives, and the single run stands
                // in the median column.
                if (median || slot.second == false)
                    slot = {ms, median};
                auto bytes = run.counters.find("bytes");
                if (bytes != run.counters.end())
                    m_bytes[n][name] = bytes->second.value;
                auto peak = run.counters.find("peak_load_per_byte");
                // Report sets the three peak counters together, so finding the first means that
                // at() finds the other two.
                if (peak != run.counters.end())
                    m_peak[n] = {peak->second.value, run.counters.at("peak_host_load_per_byte").value,
                                 run.counters.at("peak_get_per_byte").value};
            }
        }

        void Finalize() override
        {
            ConsoleReporter::Finalize();
            std::printf("\n%-8s %-20s %10s %9s %9s %9s %9s %9s\n", "N", "benchmark", "median ms", "/memcpy", "/pb",
                        "/pb-arena", "/fb", "/capnp");
            for (const auto& size : m_ms)
            {
                const auto& ms = size.second;
                const auto& bytes = m_bytes[size.first];
                // A benchmark that did not run, or failed, gives 0, and the code below treats 0 as
                // no value. This lets the table cope with a filtered run.
                auto get = [&](const char* name) {
                    auto it = ms.find(name);
                    return it == ms.end() ? 0.0 : it->second.first;
                };
                auto b = [&](const char* name)
                {
                    auto it = bytes.find(name);
                    return it == bytes.end() ? 0.0 : it->second;
                };
                // memcpy of each row's own bytes into a reused buffer: the memcpy row scaled to them.
                const double memcpyMs = get("Memcpy");
                const double memcpyBytes = b("Memcpy");
                // Each row against its like on every side: stores in the same buffer mode, loads
                // against protobuf's heap and arena parse, FlatBuffers' verify + UnPack and Cap'n
                // Proto's read into plain structs.
                struct Row
                {
                    // The row's own benchmark, followed by the names of the peers it is divided
                    // by. A null peer leaves its column blank, as for arena parsing in the rows
                    // that store.
                    const char* name;
                    const char* pb;
                    const char* pbArena;
                    const char* flat;
                    const char* capnp;
                };
                const Row fresh = {nullptr, "ProtoSerialize", nullptr, "FlatPack", "CapnpBuild"};
                const Row reused = {nullptr, "ProtoSerializeReused", nullptr, "FlatPackReused", "CapnpBuildReused"};
                const Row load = {nullptr, "ProtoParse", "ProtoArenaParse", "FlatUnPack", "CapnpRead"};
                // Copies one of the three peer sets and puts in the row's name, so that every row
                // of a kind is compared with the same peers.
                auto like = [](const char* name, const Row& peers)
                {
                    Row row = peers;
                    row.name = name;
                    return row;
                };
                const Row rows[] = {like("HostStore", fresh),
                                    like("HostStoreReused", reused),
                                    like("Store", fresh),
                                    like("StoreReused", reused),
                                    like("HostLoad", load),
                                    like("Load", load),
                                    like("LoadModel", load),
                                    {"ProtoSerialize", nullptr, nullptr, nullptr, nullptr},
                                    {"ProtoSerializeReused", nullptr, nullptr, nullptr, nullptr},
                                    {"FlatPack", nullptr, nullptr, nullptr, nullptr},
                                    {"FlatPackReused", nullptr, nullptr, nullptr, nullptr},
                                    {"CapnpBuild", nullptr, nullptr, nullptr, nullptr},
                                    {"CapnpBuildReused", nullptr, nullptr, nullptr, nullptr},
                                    {"ProtoParse", nullptr, nullptr, nullptr, nullptr},
                                    {"ProtoArenaParse", nullptr, nullptr, nullptr, nullptr},
                                    {"FlatUnPack", nullptr, nullptr, nullptr, nullptr},
                                    {"FlatTraverse", nullptr, nullptr, nullptr, nullptr},
                                    {"CapnpRead", nullptr, nullptr, nullptr, nullptr},
                                    {"Memcpy", nullptr, nullptr, nullptr, nullptr},
                                    {"MemcpyFresh", nullptr, nullptr, nullptr, nullptr}};
                for (const Row& row : rows)
                {
                    const double t = get(row.name);
                    if (t == 0)
                        continue;
                    // Scales the memcpy time to the row's own size. If memcpy takes 10 ms for 100
                    // MB, a row of 50 MB is held against 5 ms, and a time of 20 ms prints as 4.00.
                    const double limit = memcpyBytes ? memcpyMs * b(row.name) / memcpyBytes : 0;
                    std::printf("%-8d %-20s %10.3f %9.2f", size.first, row.name, t, limit ? t / limit : 0);
                    for (const char* other : {row.pb, row.pbArena, row.flat, row.capnp})
                    {
                        const double peer = other ? get(other) : 0;
                        // The row's time over the peer's: 12 ms against 8 ms prints 1.50, so a
                        // value below 1 means that the row is faster. A missing peer prints blanks
                        // of the same width, which keeps the columns in line.
                        if (peer)
                            std::printf(" %9.2f", t / peer);
                        else
                            std::printf(" %9s", "");
                    }
                    std::printf("\n");
                }
                const double pbBytes = b("ProtoSerialize");
                // The sizes are printed only when both Store and ProtoSerialize have results,
                // which also rules out a division by zero.
                if (b("Store") && pbBytes)
                    std::printf(
                        "%-8d bytes: ours %.0f, protobuf %.0f, FlatBuffers %.0f, Cap'n Proto %.0f; to protobuf: "
                        "ours %.3f, FlatBuffers %.3f, Cap'n Proto %.3f\n",
                        size.first, b("Store"), pbBytes, b("FlatPack"), b("CapnpBuild"), b("Store") / pbBytes,
                        b("FlatPack") / pbBytes, b("CapnpBuild") / pbBytes);
                const auto& peak = m_peak[size.first];
                std::printf("%-8d peak heap of a load / stored bytes: LoadDbObject %.2f, host path %.2f "
                            "(GetDataAsNdbObject alone %.2f)\n",
                            size.first, peak[0], peak[1], peak[2]);
            }
            // Time per byte, 100,000 against 10,000.
            auto perByte = [&](int n, const char* name) {
                // Subscripting adds an empty entry for a size that was not run. That is harmless
                // here because the loop over the sizes has already ended, and the empty entry
                // leads to 0 and so to no output.
                auto it = m_ms[n].find(name);
                const double bytes = m_bytes[n][name];
                return it == m_ms[n].end() || bytes == 0 ? 0.0 : it->second.first / bytes;
            };
            for (const char* name : {"HostStore", "HostStoreReused", "Store", "StoreReused", "HostLoad", "Load",
                                     "LoadModel", "ProtoSerialize", "ProtoParse"})
            {
                const double small = perByte(10000, name);
                const double large = perByte(100000, name);
                if (small && large)
                    std::printf("time per byte, N = 100,000 / N = 10,000, %-16s %.3f\n", name, large / small);
            }
        }

    private:
        // By element count and then benchmark name: the time in milliseconds and whether it is a
        // median. The ordered outer map makes the table run from the smallest size to the largest.
        std::map<int, std::map<std::string, std::pair<double, bool>>> m_ms;
        std::map<int, std::map<std::string, double>> m_bytes;
        // By element count: the peak ratios of LoadDbObject, of the whole host path and of
        // GetDataAsNdbObject alone, in the order in which Finalize prints them.
        std::map<int, std::array<double, 3>> m_peak;
    };
}

// Every benchmark of one size runs before the next size.
int main(int argc, char** argv)
{
    // Compares the protobuf version of the headers with that of the linked library and aborts on a
    // mismatch, so it stands before any message is made.
    GOOGLE_PROTOBUF_VERIFY_VERSION;
    for (int elements : {1000, 10000, 100000})
    {
        // These names are the keys TableReporter looks up for its rows and peers. A benchmark
        // renamed or added only here still runs and shows on the console, but is missing from the
        // final table.
        for (const auto& bench : {std::make_pair("HostStore", &BM_HostStore),
                                  std::make_pair("HostStoreReused", &BM_HostStoreReused),
                                  std::make_pair("Store", &BM_Store),
                                  std::make_pair("StoreReused", &BM_StoreReused),
                                  std::make_pair("HostLoad", &BM_HostLoad),
                                  std::make_pair("Load", &BM_Load),
                                  std::make_pair("LoadModel", &BM_LoadModel),
                                  std::make_pair("ProtoSerialize", &BM_ProtoSerialize),
                                  std::make_pair("ProtoSerializeReused", &BM_ProtoSerializeReused),
                                  std::make_pair("ProtoParse", &BM_ProtoParse),
                                  std::make_pair("ProtoArenaParse", &BM_ProtoArenaParse),
                                  std::make_pair("FlatPack", &BM_FlatPack),
                                  std::make_pair("FlatPackReused", &BM_FlatPackReused),
                                  std::make_pair("FlatUnPack", &BM_FlatUnPack),
                                  std::make_pair("FlatTraverse", &BM_FlatTraverse),
                                  std::make_pair("CapnpBuild", &BM_CapnpBuild),
                                  std::make_pair("CapnpBuildReused", &BM_CapnpBuildReused),
                                  std::make_pair("CapnpRead", &BM_CapnpRead),
                                  std::make_pair("Memcpy", &BM_Memcpy),
                                  std::make_pair("MemcpyFresh", &BM_MemcpyFresh)})
            benchmark::RegisterBenchmark(bench.first, bench.second)
                ->Arg(elements)
                ->Unit(benchmark::kMillisecond)
                ->MinWarmUpTime(0.2)
                ->UseRealTime();
    }
    // Initialize takes the flags it knows out of argv; what is left over is then reported as
    // unrecognised and ends the program with 1 before anything is run.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TableReporter reporter;
    // Passing the reporter puts it in place of the library's default console output; its Finalize,
    // which prints the table, is called once all benchmarks are done.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    google::protobuf::ShutdownProtobufLibrary();
    return 0;
}
