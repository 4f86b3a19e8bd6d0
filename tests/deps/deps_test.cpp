// Each third-party library links into this build and does real work: OpenCV calibrates and writes
// and reads PNG files through libpng, Assimp imports a glTF 2.0 model from memory, LZO round-trips
// and its safe decompressor rejects damaged input, minizip writes and reads back a ZIP through
// zlib, and GLEW links in (so the check of the program's imports covers it too).
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <lzo/lzo1x.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "support/temp_folder.h"

namespace {

// Pinhole projection written out by hand so the expected answer does not come from OpenCV.
cv::Point2f project(const cv::Matx33d& k, const cv::Matx33d& r, const cv::Vec3d& t,
                    const cv::Point3f& p) {
  // Moves the board point into camera coordinates: c = R·p + t.
  const cv::Vec3d c = r * cv::Vec3d(p.x, p.y, p.z) + t;
  // Divides by depth, then scales by the focal lengths k(0,0) and k(1,1) and shifts by the
  // principal point; there is no skew or distortion term. Example: the corner (0,0,0) in the first
  // view (R = identity, t = (-120,-80,600)) gives x = 800·(-120)/600 + 330 = 170 and y =
  // 780·(-80)/600 + 250 = 146.
  return {float(k(0, 0) * c[0] / c[2] + k(0, 2)), float(k(1, 1) * c[1] / c[2] + k(1, 2))};
}

// Builds a rotation from three angles in radians, one about each axis.
cv::Matx33d rotation(double ax, double ay, double az) {
  const cv::Matx33d rx(1, 0, 0, 0, std::cos(ax), -std::sin(ax), 0, std::sin(ax), std::cos(ax));
  const cv::Matx33d ry(std::cos(ay), 0, std::sin(ay), 0, 1, 0, -std::sin(ay), 0, std::cos(ay));
  const cv::Matx33d rz(std::cos(az), -std::sin(az), 0, std::sin(az), std::cos(az), 0, 0, 0, 1);
  // Applied to a column vector, rx acts first, then ry, then rz.
  return rz * ry * rx;
}

TEST(DepsOpenCV, CalibrateCameraRecoversKnownIntrinsics) {
  // The intrinsics that calibration must recover: fx 800, fy 780 and principal point (330, 250).
  const cv::Matx33d k(800, 0, 330, 0, 780, 250, 0, 0, 1);
  std::vector<cv::Point3f> board;
  // A 9 by 6 grid of corners 30 units apart, all in the plane z = 0.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) board.emplace_back(x * 30.f, y * 30.f, 0.f);

  // Six poses that differ in tilt, turn and distance, so the views of the flat board are not all
  // parallel to the image plane.
  const struct { double ax, ay, az, tx, ty, tz; } views[] = {
      {0.0, 0.0, 0.0, -120, -80, 600},     {0.35, 0.0, 0.1, -130, -70, 650},
      {0.0, -0.4, -0.1, -100, -90, 700},   {-0.3, 0.3, 0.05, -140, -60, 620},
      {0.25, 0.35, 0.2, -110, -100, 680},  {-0.2, -0.3, -0.2, -120, -75, 560},
  };
  std::vector<std::vector<cv::Point3f>> objectPoints;
  std::vector<std::vector<cv::Point2f>> imagePoints;
  // Every view reuses the same board points; the image points come from the exact projection
  // above, with no noise added.
  for (const auto& v : views) {
    const cv::Matx33d r = rotation(v.ax, v.ay, v.az);
    std::vector<cv::Point2f> img;
    for (const auto& p : board) img.push_back(project(k, r, {v.tx, v.ty, v.tz}, p));
    objectPoints.push_back(board);
    imagePoints.push_back(img);
  }

  cv::Mat cameraMatrix, distCoeffs;
  std::vector<cv::Mat> rvecs, tvecs;
  // The image size is 640 by 480, and the intrinsics come back in cameraMatrix with one rotation
  // and one translation per view.
  const double rms = cv::calibrateCamera(objectPoints, imagePoints, cv::Size(640, 480), cameraMatrix,
                                         distCoeffs, rvecs, tvecs);
  // With noise-free points the reprojection error should be far below a hundredth of a pixel.
  EXPECT_LT(rms, 0.01);
  EXPECT_NEAR(cameraMatrix.at<double>(0, 0), 800, 0.5);
  EXPECT_NEAR(cameraMatrix.at<double>(1, 1), 780, 0.5);
  EXPECT_NEAR(cameraMatrix.at<double>(0, 2), 330, 0.5);
  EXPECT_NEAR(cameraMatrix.at<double>(1, 2), 250, 0.5);
  ASSERT_EQ(tvecs.size(), std::size(views));
  // Translations come back in the order of the views, so index 2 is the pose placed at depth 700.
  EXPECT_NEAR(tvecs[2].at<double>(2), 700, 0.5);

  // imgproc is linked too: a perspective transform from four exact correspondences.
  const std::vector<cv::Point2f> src{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The unit square maps to a 20 by 40 rectangle at (10, 20), a pure scale and shift, so h(0,0) is
  // the x scale 20 and h(1,2) is the y shift 20.
  const std::vector<cv::Point2f> dst{{10, 20}, {30, 20}, {30, 60}, {10, 60}};
  const cv::Mat h = cv::getPerspectiveTransform(src, dst);
  EXPECT_NEAR(h.at<double>(0, 0), 20, 1e-9);
  EXPECT_NEAR(h.at<double>(1, 2), 20, 1e-9);
}

// Every pixel differs from its neighbours in every channel, so a swapped channel, a lost row or a
// lossy step shows.
cv::Mat pattern(int type) {
  cv::Mat m(23, 37, type);
  const int channels = m.channels();
  // 16-bit images get samples spread over the wider range.
  const bool wide = m.depth() == CV_16U;
  for (int y = 0; y < m.rows; ++y)
    for (int x = 0; x < m.cols; ++x)
      for (int c = 0; c < channels; ++c) {
        // For example x = 1, y = 0, c = 1 gives 7 + 61 = 68; the 8-bit cast keeps v modulo 256.
        const int v = x * 7 + y * 13 + c * 61;
        if (wide)
          m.ptr<unsigned short>(y)[x * channels + c] = static_cast<unsigned short>(v * 257 + c);
        else
          m.ptr<unsigned char>(y)[x * channels + c] = static_cast<unsigned char>(v);
      }
  return m;
}

// This process's own folder for the files the libraries write: other runs on the machine use the
// same names at the same time.
const std::string& tempFolder() {
  // Static, so the folder is made on the first call and shared by every test in this process.
  static const std::string folder = testsupport::makeTempDir("zax-deps-");
  return folder;
}

std::vector<char> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file as bytes; a file that cannot be opened gives an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DepsPng, ImwriteThenImreadGivesThePixelsBack) {
  const auto path = std::filesystem::path(tempFolder()) / "zax_deps_test.png";
  // One case for each layout: 8-bit gray, 3 and 4 channels, and 16-bit gray.
  const struct { const char* name; int type; } cases[] = {
      {"gray", CV_8UC1}, {"bgr", CV_8UC3}, {"bgra", CV_8UC4}, {"gray16", CV_16UC1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const cv::Mat written = pattern(c.type);
    // Each case overwrites the same path.
    ASSERT_TRUE(cv::imwrite(path.string(), written));
    const auto bytes = readFile(path);
    ASSERT_GE(bytes.size(), 8u);
    // The file must start with the eight-byte PNG signature, so the PNG encoder wrote it and not
    // some other format.
    EXPECT_EQ(std::string(bytes.data(), 8), std::string("\x89PNG\r\n\x1a\n", 8));

    // IMREAD_UNCHANGED keeps the channel count and the 16-bit depth; without it imread converts to
    // 8-bit colour.
    const cv::Mat back = cv::imread(path.string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(back.type(), written.type());
    ASSERT_EQ(back.size(), written.size());
    // An infinity norm of zero means every sample matches exactly, so the round trip lost nothing.
    EXPECT_EQ(cv::norm(back, written, cv::NORM_INF), 0.0);
  }

  // A cut-off file is refused, without a crash.
  auto bytes = readFile(path);
  // Keeps the first half of the last file written, the 16-bit gray one.
  bytes.resize(bytes.size() / 2);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), std::streamsize(bytes.size()));
  // imread reports a file it cannot decode by returning an empty matrix.
  EXPECT_TRUE(cv::imread(path.string(), cv::IMREAD_UNCHANGED).empty());
  std::filesystem::remove(path);
}

// A glTF 2.0 model with its buffer inline: a triangle without indices and a quad with six indices,
// each mesh under its own node.
constexpr char kGltf[] = R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0, 1]}],
  "nodes": [{"name": "Tri", "mesh": 0}, {"name": "Quad", "mesh": 1, "translation": [5, 0, 0]}],
  "meshes": [
    {"primitives": [{"attributes": {"POSITION": 0}}]},
    {"primitives": [{"attributes": {"POSITION": 1}, "indices": 2}]}
  ],
  "buffers": [{"byteLength": 96, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAAAAAAAAAAAAIA/AAAAQAAAAAAAAIA/AAAAQAAAQEAAAIA/AAAAAAAAQEAAAIA/AAABAAIAAAACAAMA"}],
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 36},
    {"buffer": 0, "byteOffset": 36, "byteLength": 48},
    {"buffer": 0, "byteOffset": 84, "byteLength": 12}
  ],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
     "min": [0, 0, 0], "max": [1, 1, 0]},
    {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC3",
     "min": [0, 0, 1], "max": [2, 3, 1]},
    {"bufferView": 2, "componentType": 5123, "count": 6, "type": "SCALAR"}
  ]
})";

TEST(DepsAssimp, ImportsGltf2FromMemory) {
  Assimp::Importer importer;
  // The length drops the array's terminating null; the "gltf" hint picks the format for the
  // in-memory data.
  const aiScene* scene = importer.ReadFileFromMemory(kGltf, sizeof kGltf - 1, 0, "gltf");
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  // Meshes come back in the order of the document's meshes array.
  ASSERT_EQ(scene->mNumMeshes, 2u);
  const aiMesh* tri = scene->mMeshes[0];
  const aiMesh* quad = scene->mMeshes[1];
  EXPECT_EQ(tri->mNumVertices, 3u);
  // The triangle has no index accessor, yet still forms one face from its three vertices.
  EXPECT_EQ(tri->mNumFaces, 1u);
  EXPECT_EQ(quad->mNumVertices, 4u);
  ASSERT_EQ(quad->mNumFaces, 2u);
  EXPECT_EQ(quad->mFaces[1].mNumIndices, 3u);
  // Six indices make two triangles; the second one's last index refers to vertex 3.
  EXPECT_EQ(quad->mFaces[1].mIndices[2], 3u);
  // Vertex 2 is the corner that equals the accessor's max, (2, 3, 1).
  EXPECT_FLOAT_EQ(quad->mVertices[2].x, 2.f);
  EXPECT_FLOAT_EQ(quad->mVertices[2].y, 3.f);
  EXPECT_FLOAT_EQ(quad->mVertices[2].z, 1.f);

  // The root holds the two scene nodes, Tri and Quad.
  ASSERT_EQ(scene->mRootNode->mNumChildren, 2u);
  const aiNode* quadNode = scene->mRootNode->FindNode("Quad");
  ASSERT_NE(quadNode, nullptr);
  ASSERT_EQ(quadNode->mNumMeshes, 1u);
  EXPECT_EQ(quadNode->mMeshes[0], 1u);
  // aiMatrix4x4 is row-major, so a4 holds the x translation, the node's 5.
  EXPECT_FLOAT_EQ(quadNode->mTransformation.a4, 5.f);

  // A damaged document is refused with a message, without a crash.
  const std::string cut(kGltf, sizeof kGltf / 2);
  // Half the text ends inside the JSON, which the importer must refuse.
  EXPECT_EQ(importer.ReadFileFromMemory(cut.data(), cut.size(), 0, "gltf"), nullptr);
  // The refusal leaves a non-empty error message.
  EXPECT_STRNE(importer.GetErrorString(), "");
#ifdef _WIN32
  // The Windows build carries the glTF importer only.
  EXPECT_TRUE(importer.IsExtensionSupported(".glb"));
  // The obj format is not registered in this build.
  EXPECT_FALSE(importer.IsExtensionSupported(".obj"));
#endif
}

// 200 lines built from only 7 variants compress well, and 3000 pseudo-random bytes follow; each
// line is 25 bytes, so the data is 8000 bytes.
std::vector<unsigned char> sampleData() {
  std::vector<unsigned char> data;
  for (int i = 0; i < 200; ++i) {
    const std::string line = "Table_Element_" + std::to_string(i % 7) + " = Light;\n";
    data.insert(data.end(), line.begin(), line.end());
  }
  unsigned state = 12345;  // an incompressible stretch as well
  for (int i = 0; i < 3000; ++i) {
    // A linear congruential step; its top byte is taken because the low bits of such a generator
    // repeat quickly.
    state = state * 1103515245u + 12345u;
    data.push_back(static_cast<unsigned char>(state >> 24));
  }
  return data;
}

using LzoCompress = int (*)(const lzo_bytep, lzo_uint, lzo_bytep, lzo_uintp, lzo_voidp);

TEST(DepsLzo, CompressorsRoundTripThroughSafeDecompressor) {
  // lzo_init must succeed before any compressor is called.
  ASSERT_EQ(lzo_init(), LZO_E_OK);
  const auto data = sampleData();
  const struct { const char* name; LzoCompress compress; size_t wrkmem; } compressors[] = {
      {"lzo1x_1", lzo1x_1_compress, LZO1X_1_MEM_COMPRESS},
      {"lzo1x_999", lzo1x_999_compress, LZO1X_999_MEM_COMPRESS},
  };
  for (const auto& c : compressors) {
    SCOPED_TRACE(c.name);
    // Each compressor has its own work-memory size.
    std::vector<unsigned char> wrk(c.wrkmem);
    // Leaves room for input that does not shrink: 8000 + 500 + 64 + 3 = 8567 bytes.
    std::vector<unsigned char> packed(data.size() + data.size() / 16 + 64 + 3);
    lzo_uint packedLen = packed.size();
    ASSERT_EQ(c.compress(data.data(), data.size(), packed.data(), &packedLen, wrk.data()), LZO_E_OK);
    // The repeated lines must make the output shorter than the 8000 input bytes.
    EXPECT_LT(packedLen, data.size());

    std::vector<unsigned char> out(data.size());
    lzo_uint outLen = out.size();
    // The safe decompressor reads outLen as the output capacity and sets it to the length it
    // produced.
    ASSERT_EQ(lzo1x_decompress_safe(packed.data(), packedLen, out.data(), &outLen, nullptr), LZO_E_OK);
    ASSERT_EQ(outLen, data.size());
    EXPECT_EQ(out, data);

    // Damaged streams are refused, never overrun.
    outLen = out.size();
    // Dropping the last 5 bytes makes the stream end early, which the decompressor reports as an
    // input overrun.
    EXPECT_EQ(lzo1x_decompress_safe(packed.data(), packedLen - 5, out.data(), &outLen, nullptr),
              LZO_E_INPUT_OVERRUN);
    // A capacity one byte short of the true length must stop with an output overrun.
    outLen = data.size() - 1;
    EXPECT_EQ(lzo1x_decompress_safe(packed.data(), packedLen, out.data(), &outLen, nullptr),
              LZO_E_OUTPUT_OVERRUN);
  }
}

TEST(DepsMinizip, ZipWrittenThenReadBack) {
  const auto path = std::filesystem::path(tempFolder()) / "zax_deps_test.zip";
  const auto text = sampleData();
  const std::string small = "hello";
  {
    // APPEND_STATUS_CREATE starts a new archive, replacing any file at the path.
    zipFile zf = zipOpen64(path.string().c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    // One deflated entry inside a subfolder and one stored entry (method 0).
    const struct { const char* name; const void* data; unsigned size; int method; } entries[] = {
        {"dir/big.bin", text.data(), unsigned(text.size()), Z_DEFLATED},
        {"small.txt", small.data(), unsigned(small.size()), 0},
    };
    for (const auto& e : entries) {
      // The last argument 0 writes the entry without zip64 extra fields.
      ASSERT_EQ(zipOpenNewFileInZip64(zf, e.name, nullptr, nullptr, 0, nullptr, 0, nullptr, e.method,
                                      Z_BEST_COMPRESSION, 0),
                ZIP_OK);
      ASSERT_EQ(zipWriteInFileInZip(zf, e.data, e.size), ZIP_OK);
      // Each entry is closed before the next one is opened.
      ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
    }
    // zipClose writes the central directory that unzOpen64 needs, so it must come before the read
    // below.
    ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
  }

  unzFile uf = unzOpen64(path.string().c_str());
  ASSERT_NE(uf, nullptr);
  unz_global_info64 gi{};
  ASSERT_EQ(unzGetGlobalInfo64(uf, &gi), UNZ_OK);
  EXPECT_EQ(gi.number_entry, 2u);
  // The 0 leaves case sensitivity at the platform default.
  ASSERT_EQ(unzLocateFile(uf, "dir/big.bin", 0), UNZ_OK);
  unz_file_info64 fi{};
  ASSERT_EQ(unzGetCurrentFileInfo64(uf, &fi, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
  EXPECT_EQ(fi.compression_method, unsigned(Z_DEFLATED));
  EXPECT_EQ(fi.uncompressed_size, text.size());
  // The repeated lines make deflate shrink the entry.
  EXPECT_LT(fi.compressed_size, text.size());
  ASSERT_EQ(unzOpenCurrentFile(uf), UNZ_OK);
  // The buffer is larger than the entry, so a read that returned extra bytes would change the
  // count.
  std::vector<unsigned char> back(text.size() + 16);
  // The return value is the number of bytes read.
  EXPECT_EQ(unzReadCurrentFile(uf, back.data(), unsigned(back.size())), int(text.size()));
  EXPECT_EQ(unzCloseCurrentFile(uf), UNZ_OK);  // checks the CRC
  back.resize(text.size());
  EXPECT_EQ(back, text);
  // A name that is not in the archive fails the search.
  EXPECT_EQ(unzLocateFile(uf, "missing.txt", 0), UNZ_END_OF_LIST_OF_FILE);
  unzClose(uf);
  std::filesystem::remove(path);
}

TEST(DepsGlew, LinksWithoutContext) {
  // Stored through volatile so the reference, and thus the linked symbol, stays; no context needed.
  auto volatile init = &glewInit;
  // Taking the address makes the linker resolve glewInit without any GL context.
  EXPECT_NE(init, nullptr);
}

}  // namespace
