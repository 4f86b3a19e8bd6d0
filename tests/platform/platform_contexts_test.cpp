// The host's OpenGL contexts as the module has seen them: the role of a device context and what
// the interception records of each activation.
#include "platform/platform_contexts.h"

#include <gtest/gtest.h>

namespace {

// The addresses of g_dc's twelve elements serve as distinct device-context handles; dc(i) is the
// i-th.
int g_dc[12];
void* dc(int i) { return &g_dc[i]; }

class PlatformContexts : public ::testing::Test {
 protected:
  void SetUp() override { platform::resetContexts(); }
  void TearDown() override { platform::resetContexts(); }
};

TEST_F(PlatformContexts, RoleIsThePlaceAmongTheActiveEntries) {
  platform::HostContextTable t;
  // Each slot gets its own handle so that only the active count decides which ones have a role.
  for (int i = 0; i < platform::kMaxContexts; ++i) t.dc[i] = dc(i);
  t.active = 3;
  struct Case {
    void* dc;
    int32_t role;
  };
  // Slot 0 is the main context and slot 1 the backbox; slot 2, a handle that is not an active
  // slot, and null all have no recorded role.
  for (const Case& c : {Case{dc(0), platform::kRoleMain}, Case{dc(1), platform::kRoleBackbox},
                        Case{dc(2), platform::kRoleUnrecorded},
                        Case{dc(11), platform::kRoleUnrecorded}, Case{nullptr, platform::kRoleUnrecorded}})
    EXPECT_EQ(platform::roleOf(t, c.dc), c.role) << c.dc;
  // Entries past the active ones (written since the last compaction) have no role yet.
  t.active = 1;
  // dc(1) now lies past the single active entry, so it loses its role while slot 0 keeps it.
  EXPECT_EQ(platform::roleOf(t, dc(1)), platform::kRoleUnrecorded);
  EXPECT_EQ(platform::roleOf(t, dc(0)), platform::kRoleMain);
}

TEST_F(PlatformContexts, ActivationsSetTheRoleAndOnlyAContextMakesADeviceContextCurrent) {
  // contextTable is the module's own table, the one noteActivation looks handles up in; SetUp and
  // TearDown clear it.
  platform::HostContextTable& t = platform::contextTable();
  t.dc[0] = dc(0);
  t.dc[1] = dc(1);
  t.active = 2;

  platform::noteActivation(dc(1));
  EXPECT_EQ(platform::contextRole(), platform::kRoleBackbox);
  platform::noteMadeCurrent(dc(1), dc(5));
  void *currentDc = nullptr, *currentRc = nullptr;
  platform::lastMadeCurrent(currentDc, currentRc);
  EXPECT_EQ(currentDc, dc(1));
  EXPECT_EQ(currentRc, dc(5));

  platform::noteActivation(dc(0));
  EXPECT_EQ(platform::contextRole(), platform::kRoleMain);
  platform::noteMadeCurrent(dc(0), nullptr);  // wglMakeCurrent(dc, null) releases the context
  platform::lastMadeCurrent(currentDc, currentRc);
  EXPECT_EQ(currentDc, nullptr);
  EXPECT_EQ(currentRc, nullptr);
  // Only the two noteActivation calls are counted, not the noteMadeCurrent calls between them.
  EXPECT_EQ(platform::activationCount(), 2u);

  // A handle absent from the table gives no role.
  platform::noteActivation(dc(7));
  EXPECT_EQ(platform::contextRole(), platform::kRoleUnrecorded);

  platform::noteMadeCurrent(dc(0), dc(5));
  // The reset clears the current pair, the count and the table, and the role goes back to main.
  platform::resetContexts();
  platform::lastMadeCurrent(currentDc, currentRc);
  EXPECT_EQ(currentDc, nullptr);
  EXPECT_EQ(currentRc, nullptr);
  EXPECT_EQ(platform::activationCount(), 0u);
  EXPECT_EQ(platform::contextRole(), platform::kRoleMain);
  EXPECT_EQ(platform::contextTable().active, 0);
  EXPECT_EQ(platform::contextTable().dc[0], nullptr);
}

}  // namespace
