// The Animation Sequencer page: the three sequences' rows, loading and saving "tableName.seq", and
// what the player is told about the sequences of the table script and of the .seq file.
#include <string>
#include <string_view>

#include "hud/hud_menu_tree_internal.h"
#include "platform/platform_file_system.h"
#include "platform/platform_screen_messages.h"
#include "settings/settings_store.h"
#include "table/table_sequence.h"

namespace hud {

namespace {

// Bad lines of an author's sequences go to the on-screen debug log, and the player is told once.
void reportSequenceErrors(const table::SequenceParse& p, const char* where) {
  if (p.errors.empty()) return;
  for (const table::SequenceError& e : p.errors)
    platform::hudLogAppend("Error in line: %d\n --- %s\n", e.line, e.text.c_str());
  platform::hudMessage(540, 300, 3.0f, true, 3000, "#cf00#Errors in the animation sequences of %s#m0#", where);
}

void loadSequenceFile(bool fromMenu) {
  table::SequenceParse p;
  const table::SequenceFileLoad r = table::loadSequenceFile(fromMenu, &p);
  reportSequenceErrors(p, "the .seq file");
  if (!fromMenu) return;
  if (r == table::SequenceFileLoad::Loaded)
    platform::hudMessage(540, 300, 3.0f, true, 2000, "#c0f0#Animation sequences loaded#m0#");
  else
    platform::hudMessage(540, 300, 3.0f, true, 2000, "#cf00#No animation sequences in %s.seq#m0#",
                         platform::pathForDisplay(settings::tableName()).c_str());
}

void actLoadSequences(int) { loadSequenceFile(true); }

void actSaveSequences(int) {
  if (table::saveSequenceFile())
    platform::hudMessage(540, 300, 3.0f, true, 2000, "#c0f0#%s.seq saved#m0#",
                         platform::pathForDisplay(settings::tableName()).c_str());
  else
    platform::hudMessage(540, 300, 3.0f, true, 2000, "#cf00#%s.seq save error!#m0#",
                         platform::pathForDisplay(settings::tableName()).c_str());
}

}  // namespace

void loadTableSequences(const char* scriptText, size_t length) {
  reportSequenceErrors(table::loadSequencesFromScript(std::string_view(scriptText, length)),
                       "the table script");
}

void loadTableSequenceFile() { loadSequenceFile(false); }

namespace tree {

MenuList buildAnimSequencer() {
  MenuList anims[3];
  for (int n = 0; n < 3; ++n) {
    std::string name = "Animation " + std::to_string(n + 1);
    ListBuilder a(keep(name));
    a.info(titleText(name.c_str())).back(kBackFirst);
    for (int r = 0; r < 10; ++r) a.add(new CMenuAnim(&table::animSequences()[n], r, 10));
    a.back();
    anims[n] = a.end();
  }
  ListBuilder b("Animation Sequencer");
  b.info(titleText("Anim Sequencer"));
  b.sub("Animation 1#m350#", anims[0], "Configure animation sequence 1 [F1]")
      .sub("Animation 2#m350#", anims[1], "Configure animation sequence 2 [F2]")
      .sub("Animation 3#m350#", anims[2], "Configure animation sequence 3 [F3]");
  b.action("\\-7\\Load tableName.seq#m350#", actLoadSequences)
      .action("Save tableName.seq#m350#", actSaveSequences);
  b.back();
  return b.end();
}

}  // namespace tree
}  // namespace hud
