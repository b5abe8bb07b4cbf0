# The in-place edit payload of PayloadProtoBench, as Cap'n Proto would carry it: the records and
# values of InplaceEditPayload.proto, polylines packed (x, y, z of every point, one after another).
@0x8640653f9bf0ee1d;

using Cxx = import "/capnp/c++.capnp";
$Cxx.namespace("ztbench::cp");

struct Vec3
{
    x @0 :Float64;
    y @1 :Float64;
    z @2 :Float64;
}

struct GraphicsNode
{
    elementId @0 :Int64;
    styleId @1 :Int64;
    materialId @2 :Int64;
    polyline @3 :List(Float64);
    children @4 :List(GraphicsNode);
}

struct ElementInfo
{
    categoryUid @0 :Data;
    grep @1 :GraphicsNode;
}

struct CameraInfo
{
    type @0 :Int32;
    position @1 :Vec3;
    direction @2 :Vec3;
    upDirection @3 :Vec3;
    aspectRatio @4 :Float64;
    nearDist @5 :Float64;
    farDist @6 :Float64;
    fieldOfView @7 :Float64;
    orthoWindowHeight @8 :Float64;
}

# One line or hatch appearance of a style: colour, smart mode, width, pixel mode, type, scale.
struct LineAppearance
{
    color @0 :UInt32;
    colorSmart @1 :Int32;
    width @2 :Float64;
    widthModePixel @3 :Bool;
    typeName @4 :Text;
    typeScale @5 :Float64;
}

struct StyleInfo
{
    styleId @0 :Int64;
    color @1 :UInt32;
    transparency @2 :Float64;
    projectionLine @3 :LineAppearance;
    projectionLineColorAlphaEnabled @4 :Bool;
    sectionLine @5 :LineAppearance;
    hiddenLine @6 :LineAppearance;
    projectionFaceHatchColor @7 :UInt32;
    projectionFaceHatchLineWidth @8 :Float64;
    projectionFaceHatchPattern @9 :Text;
    projectionFaceHatchScale @10 :Float64;
    projectionFaceHatchRotation @11 :Float64;
    sectionFaceHatchColor @12 :UInt32;
    sectionFaceHatchPattern @13 :Text;
    sectionFaceHatchScale @14 :Float64;
    sectionFaceHatchRotation @15 :Float64;
}

struct MaterialInfo
{
    materialId @0 :Int64;
    ambient @1 :UInt32;
    diffuse @2 :UInt32;
    specular @3 :UInt32;
    transparency @4 :Float64;
    shininess @5 :Float64;
    diffuseTextureEnabled @6 :Bool;
    diffuseTextureFilePath @7 :Text;
    diffuseTextureOffsetX @8 :Float64;
    diffuseTextureOffsetY @9 :Float64;
    diffuseTextureRotation @10 :Float64;
    diffuseTextureScaleX @11 :Float64;
    diffuseTextureScaleY @12 :Float64;
}

struct ViewContent
{
    viewName @0 :Text;
    elementInfos @1 :List(ElementInfo);
    cameraInfo @2 :CameraInfo;
    styleInfos @3 :List(StyleInfo);
    materialInfos @4 :List(MaterialInfo);
}
