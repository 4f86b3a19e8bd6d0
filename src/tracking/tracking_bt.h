#pragma once
// The class through which an outside program uses the module as a head tracker. Its static members
// are exported under both the GNU and the Microsoft decorated names.

// BT and ZAX_Info as outside programs see them.
#include "zax_tracker.h"

namespace tracking {

// The bodies of the BT members (tracking_bt.cpp).
const char* btGetTrackersList();
bool btSetTracker(int id);
ZAX_Info* btGetData();
void btKill();
constexpr int kTrackerListSize = 2048;

}  // namespace tracking
