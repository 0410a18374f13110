// Test-owned storage behind the render lists and the scene tables.
#include "pipeline_fixture.h"

#include <cstring>

#include "pipeline/camera.h"
#include "scene/renderlist.h"
#include "scene/scene.h"

// Gives each test render lists and a scene whose memory belongs to the fixture, so results can be
// read straight from the engine's globals. SetUp saves the settings and display state, loads
// defaults and calls makelists; the test then fills the scene through setobject, setlight and
// lookfrom. The globals hold raw pointers into the fixture's vectors and outlive them, so TearDown
// has to clear those pointers after each test.
void PipelineTest::SetUp()
{
    savedsettings_ = EngineSettings;
    saveddisplay_ = DisplayState;
    EngineSettings = EngineSettingsRecord{};
    DisplayState = DisplayStateRecord{};
    std::memset(camera, 0, sizeof camera);
    for (int r = 0; r < 3; r++)
        camera[r][r] = 1.0f;
    numobjects = 0;
    numomnilights = 0;
    objectid = 0;
    // Comes after the settings reset, because makelists sets listsready in that record and the
    // default record would overwrite it.
    makelists(defaultfaces, defaultpoints, defaultentries);
}

void PipelineTest::TearDown()
{
    EngineSettings = savedsettings_;
    DisplayState = saveddisplay_;
    sx = sy = sz = au = av = tu = tv = lr = lg = lb = nullptr;
    pa = pb = pc = depthkey = order = nullptr;
    image = nullptr;
    image2 = nullptr;
    firstface = endface = nullptr;
    mode = nullptr;
    maxnumfaces = maxnumpoints = maxnumobjs = 0;
    curpoint = curface = objs = 0;
    // The whole tables are cleared, not just the counted part: a test may lower the counters
    // itself, and objects and tracks still point into fixture storage.
    std::memset(objects, 0, sizeof(SceneObject) * maxobjects);
    std::memset(omnilights, 0, sizeof(Omnilight) * maxomnilights);
    std::memset(tracks, 0, sizeof(Track) * maxtracks);
    numobjects = 0;
    numomnilights = 0;
}

void PipelineTest::makelists(int32_t faces, int32_t points, int32_t entries)
{
    // Unwritten values are a recognisable pattern, not zero.
    float** pointarrays[10] = {&sx, &sy, &sz, &au, &av, &tu, &tv, &lr, &lg, &lb};
    for (int a = 0; a < 10; a++) {
        // assign can move the storage, so the global takes its address afterwards; a second
        // makelists call in one test then leaves no global on the old block.
        pointstore_[a].assign(static_cast<size_t>(points), -7777.0f);
        *pointarrays[a] = pointstore_[a].data();
    }
    int32_t** facearrays[5] = {&pa, &pb, &pc, &depthkey, &order};
    for (int a = 0; a < 5; a++) {
        facestore_[a].assign(static_cast<size_t>(faces), -1);
        *facearrays[a] = facestore_[a].data();
    }
    imagestore_.assign(static_cast<size_t>(entries), nullptr);
    image2store_.assign(static_cast<size_t>(entries), 0xDEADBEEFu);
    firststore_.assign(static_cast<size_t>(entries), -1);
    endstore_.assign(static_cast<size_t>(entries), -1);
    // One byte more than the entries, so this array has an element even when entries is 0.
    modestore_.assign(static_cast<size_t>(entries) + 1, 0xEE);
    image = imagestore_.data();
    image2 = image2store_.data();
    firstface = firststore_.data();
    endface = endstore_.data();
    mode = modestore_.data();
    maxnumfaces = faces;
    maxnumpoints = points;
    maxnumobjs = entries;
    curpoint = curface = objs = 0;
    EngineSettings.listsready = 1;
}

TestMesh& PipelineTest::setobject(int32_t n, const std::vector<Vec3f>& points,
                                  const std::vector<Face>& faces)
{
    // A deque keeps references to earlier elements valid as it grows, so meshes handed out before
    // stay usable.
    TestMesh& mesh = meshes_.emplace_back();
    for (const Face& f : faces) {
        mesh.pa.push_back(f.a);
        mesh.pb.push_back(f.b);
        mesh.pc.push_back(f.c);
    }
    for (size_t m = 0; m < points.size(); m++) {
        mesh.x.push_back(points[m].x);
        mesh.y.push_back(points[m].y);
        mesh.z.push_back(points[m].z);
        mesh.nx.push_back(0.0f);
        mesh.ny.push_back(0.0f);
        mesh.nz.push_back(0.0f);
        // Point 1 gets tu 655360 and tv 1310720; point 0 gets 0 in both.
        mesh.tu.push_back(static_cast<float>(m) * 10.0f * 65536.0f);
        mesh.tv.push_back(static_cast<float>(m) * 20.0f * 65536.0f);
    }
    SceneObject& object = objects[n];
    // Fields not assigned below stay 0, doublesided among them, so a test must set those after
    // this call.
    std::memset(&object, 0, sizeof object);
    object.numfaces = static_cast<int32_t>(faces.size());
    object.numpoints = static_cast<int32_t>(points.size());
    // Addresses are taken once all push_backs are done; growing the mesh later could leave the
    // object pointing at freed memory.
    object.pa = mesh.pa.data();
    object.pb = mesh.pb.data();
    object.pc = mesh.pc.data();
    object.x = mesh.x.data();
    object.y = mesh.y.data();
    object.z = mesh.z.data();
    object.nx = mesh.nx.data();
    object.ny = mesh.ny.data();
    object.nz = mesh.nz.data();
    object.tu = mesh.tu.data();
    object.tv = mesh.tv.data();
    // The count follows the highest number used: object 3 alone makes it 4. It is never lowered
    // here.
    if (n >= numobjects)
        numobjects = n + 1;
    return mesh;
}

void PipelineTest::setlight(int32_t l, Vec3f p, float b, float g, float r, float size)
{
    Omnilight& light = omnilights[l];
    light.x = p.x;
    light.y = p.y;
    light.z = p.z;
    light.b = b;
    light.g = g;
    light.r = r;
    light.size = size;
    if (l >= numomnilights)
        numomnilights = l + 1;
}

void PipelineTest::lookfrom(Vec3f position, Vec3f target, float roll)
{
    const float values[7] = {position.x, position.y, position.z, target.x, target.y, target.z, roll};
    // Each array holds a single value, so frame 0 is the only one that may be read.
    for (int a = 0; a < 7; a++)
        trackstore_[static_cast<size_t>(a)].assign(1, values[a]);
    Track& track = tracks[0];
    track.px = trackstore_[0].data();
    track.py = trackstore_[1].data();
    track.pz = trackstore_[2].data();
    track.tx = trackstore_[3].data();
    track.ty = trackstore_[4].data();
    track.tz = trackstore_[5].data();
    track.roll = trackstore_[6].data();
    setcamera(0, 0);
}

Face PipelineTest::faceat(int32_t f) const { return {pa[f], pb[f], pc[f]}; }

// Corners (0,0), (1,0), (0,1) give 1 * 1 - 0 * 0 = 1; swapping the last two gives -1.
double PipelineTest::facearea(int32_t f) const
{
    // Twice the signed area of the screen triangle, counter-clockwise (y up) positive.
    const double x0 = sx[pa[f]], y0 = sy[pa[f]], x1 = sx[pb[f]], y1 = sy[pb[f]];
    const double x2 = sx[pc[f]], y2 = sy[pc[f]];
    return (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
}
