#pragma once
// The test model of programs/make_model, loaded into the library on a real GL context.
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "renderingengine/rezax.h"
#include "engine_archive_load.h"
#include "gl_test_context.h"
#include "model_writer.h"
#include "support/temp_folder.h"

namespace enginetest {

// A file for the library's log in this process's own temporary folder: other test runs on the
// machine (another build's, another checkout's) write logs of the same name at the same time.
inline std::string logFile(const char* name) {
  static const std::string folder = testsupport::makeTempDir("zax-engine-");
  return folder + "/" + name;
}

// Seen from the front, x from -2 to 2 and y from -1 to 3; full ambient light and white diffuse, so
// each mesh shows its material's own colour.
inline void frontView(ReZAX::IUniformBlock* common, ReZAX::ParamsToDraw& params) {
  common->SetUniform("V", glm::mat4(1.0f));
  common->SetUniform("VP", glm::ortho(-2.0f, 2.0f, -1.0f, 3.0f, -10.0f, 10.0f));
  common->SetUniform("ambientLight", glm::vec4(1.0f));
  params.Set(glm::vec4(1.0f), glm::vec4(0.0f), glm::vec4(0.0f), glm::vec4(1.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f),
             glm::vec4(0.0f));
}

class EngineGl : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = std::make_unique<testsupport::GlTestContext>(160, 160);
    ASSERT_TRUE(ctx_->ok()) << ctx_->error();
    ASSERT_TRUE(ReZAX::RE::Init());
    ASSERT_TRUE(ReZAX::ShaderManager::AddShadersFromResources("ZAX"));
    ASSERT_TRUE(ReZAX::ShaderManager::AddShadersFromResources("DOTA2"));
  }
  void TearDown() override { ReZAX::RE::ReleaseAll(); }
  std::unique_ptr<testsupport::GlTestContext> ctx_;
};

}  // namespace enginetest
