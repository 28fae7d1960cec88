// Pictures of the real program's frame on the headless desktop, against
// stored frames: the clock is the test clock, so the star field (seeded from
// it) and the Earth's spin (one step per frame) are the same on every run.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/globe_model.h"
#include "gfx/mesh/gx_mesh.h"
#include "app/xfile_model.h"
#include "app_fixture.h"
#include "tests/platform/d3d8/pipeline/picture_support.h"

namespace apptest {
namespace {

std::string SourceDir() {
  const char* root = std::getenv("KELVANE_SOURCE_DIR");
  return root ? root : ".";
}

// The program reads graphics/ relative to the current directory: the tests
// run from the source tree, as the program does.
class FrameTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    char here[4096];
    if (getcwd(here, sizeof here)) previous_ = here;
    ASSERT_EQ(chdir(SourceDir().c_str()), 0);
  }
  void TearDown() override {
    AppTest::TearDown();
    if (!previous_.empty()) {
      EXPECT_EQ(chdir(previous_.c_str()), 0);
    }
  }

  Picture Frame() const {
    Picture picture;
    UINT width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (!Win32TestGetFrame(app->window, &width, &height, &pixels)) return picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels = std::move(pixels);
    return picture;
  }

  // Compares with tests/app/pictures/<name>.png: at most `maxOff` pixels may
  // differ by more than `tolerance` in a channel (the text comes from the
  // system's fonts). KELVANE_UPDATE_PICTURES=1 writes the reference instead.
  void ExpectPicture(const std::string& name, int tolerance = 24, int maxOff = 400) const {
    const Picture picture = Frame();
    ASSERT_GT(picture.width, 0);
    const std::string path = SourceDir() + "/tests/app/pictures/" + name + ".png";
    const char* update = std::getenv("KELVANE_UPDATE_PICTURES");
    if (update && std::string(update) == "1") {
      ASSERT_TRUE(WritePng(path, picture)) << path;
      return;
    }
    Picture reference;
    ASSERT_TRUE(ReadPng(path, reference)) << "cannot read " << path;
    ASSERT_EQ(reference.width, picture.width);
    ASSERT_EQ(reference.height, picture.height);
    int off = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((picture.pixels[i] >> shift) & 0xFF);
        const int b = static_cast<int>((reference.pixels[i] >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) {
          ++off;
          break;
        }
      }
    }
    EXPECT_LE(off, maxOff) << name << ": " << off << " pixels differ; write the frame with KELVANE_UPDATE_PICTURES=1 to look";
    if (off > maxOff) WritePng(::testing::TempDir() + "/" + name + "-actual.png", picture);
  }

  std::string previous_;
};

TEST_F(FrameTest, StartUpFrame) {
  Start();
  Passes(2);  // from the second frame on the star pass has turned blending on
  ExpectPicture("startup");
}

TEST_F(FrameTest, AResetAfterAFailedPresentLeavesThePictureAsItWas) {
  // The first present fails and the device is reset: the second frame must
  // still be the start-up picture (filters, ambient light, light 0, the
  // text's states and the textures all survive).
  D3D8TestInstallProfile(D3D8TestQuirkProfile(D3D8_TEST_PRESENT_FAILS_ONCE));
  Start();
  Passes(2);
  ASSERT_EQ(FramesPresented(), 1u);
  ExpectPicture("startup");
}

TEST_F(FrameTest, FillModesLeaveGridStarsAndTextSolid) {
  Start();
  Passes(1);
  PressKey('W');
  ExpectPicture("wireframe");
  PressKey('P');
  ExpectPicture("points");
}

TEST_F(FrameTest, SatelliteInFlightFromTheCameraAndFromItself) {
  Start();
  LaunchNow({"30", "20", "4", "90"});
  Passes(6);
  ASSERT_TRUE(app->launched);
  ExpectPicture("flight");
  // The camera brought close, as the user would with the keys: the model is
  // drawn at (scale + 1) x the satellite's position, its dish toward the Earth.
  Win32TestKeyPress(app->window, VK_F4);  // stop, so the satellite keeps its place
  Passes(1);
  const float scale = 1.0f / satelliteModel->boundRadius;
  const GxVector3 drawn(app->satPosition.x * (scale + 1), app->satPosition.y * (scale + 1),
                        app->satPosition.z * (scale + 1));
  const float length = std::sqrt(drawn.x * drawn.x + drawn.y * drawn.y + drawn.z * drawn.z);
  const GxVector3 outward(drawn.x / length, drawn.y / length, drawn.z / length);
  app->eye = GxVector3(drawn.x + 2.2f * outward.x + 1.2f, drawn.y + 2.2f * outward.y + 1.0f,
                       drawn.z + 2.2f * outward.z);
  Passes(1);
  ExpectPicture("flight_close");
  PressKey('O');
  ExpectPicture("satellite_view");
}

TEST_F(FrameTest, HidingTheGridLeavesStarsAndGlobe) {
  Start();
  Passes(1);
  PressKey('G');
  ExpectPicture("grid_hidden");
}

bool Yellow(uint32_t pixel) {
  const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return r > 160 && g > 160 && b < 100;
}

// Yellow pixels in the band of the text (the top 30 rows) in [x0, x1).
int YellowIn(const Picture& picture, int x0, int x1) {
  int count = 0;
  for (int y = 0; y < 32 && y < picture.height; ++y)
    for (int x = x0; x < x1 && x < picture.width; ++x) count += Yellow(picture.At(x, y));
  return count;
}

TEST_F(FrameTest, FrameRateTextSitsAtItsTwoPlaces) {
  Start();
  Passes(1);
  const Picture first = Frame();
  EXPECT_GT(YellowIn(first, 0, 58), 40) << "FPS: at x = 0";
  const int zero = YellowIn(first, 60, 80);  // "0": one digit at x = 60
  EXPECT_GT(zero, 10);
  EXPECT_EQ(YellowIn(first, 80, 200), 0);
  // Below the text nothing is yellow.
  for (int x = 0; x < 200; ++x) EXPECT_FALSE(Yellow(first.At(x, 40)));

  // After a full second the frames of that second are counted: two digits.
  Passes(12);
  now += 1000;
  Passes(2);
  ASSERT_GE(shownFps, 10);
  EXPECT_GT(YellowIn(Frame(), 80, 200), 0);
}

TEST_F(FrameTest, ModelsComeWithTheirMaterialsAndTextures) {
  Start();
  ASSERT_NE(satelliteModel->mesh, nullptr);
  ASSERT_NE(barModel->mesh, nullptr);
  EXPECT_EQ(satelliteModel->mesh->GetVertexFormat(), kModelVertexFormat);
  // Gold foil, solar cells (the one naming a texture), dish, booms.
  ASSERT_EQ(satelliteModel->materialCount, 4u);
  for (DWORD i = 0; i < 4; ++i) {
    EXPECT_EQ(satelliteModel->textures[i] != nullptr, i == 1) << "material " << i;
    EXPECT_EQ(std::memcmp(&satelliteModel->materials[i].Ambient, &satelliteModel->materials[i].Diffuse,
                          sizeof(D3DCOLORVALUE)),
              0);
  }
  // The bar lies along its own y axis from -1 to 1: the grid relies on it.
  EXPECT_EQ(barModel->materialCount, 1u);
  EXPECT_NEAR(barModel->boundRadius, 1.0f, 1e-3f);
  EXPECT_NEAR(barModel->boundCenter.y, 0.0f, 1e-4f);
}

TEST_F(FrameTest, MissingDataFilesLeaveTheirObjectsEmpty) {
  char empty[] = "/tmp/kelvane-no-data-XXXXXX";
  ASSERT_NE(mkdtemp(empty), nullptr);
  ASSERT_EQ(chdir(empty), 0);
  Start();
  Passes(3);
  EXPECT_GE(FramesPresented(), 3u);
  ASSERT_NE(globe, nullptr);
  EXPECT_NE(globe->mesh, nullptr);  // the sphere needs no file
  EXPECT_EQ(globe->texture, nullptr);
  for (XFileModel* model : {satelliteModel, barModel}) {
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->mesh, nullptr);
    EXPECT_EQ(model->materialCount, 0u);
  }
  EXPECT_EQ(starTexture, nullptr);
  EXPECT_EQ(rmdir(empty), 0);
}

}  // namespace
}  // namespace apptest
