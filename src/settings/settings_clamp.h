#pragma once
// Values read from settings files are brought into their ranges before use, never rejected.
#include "settings/settings_records.h"

namespace settings {

// Every value of a record into its range; a non-finite number takes its default (for a profile,
// the default of a new profile at the host's arcade camera).
void clampProfile(ProfileRecord& p);
void clampGlobal(GlobalBlock& g);

}  // namespace settings
