// Microsoft-decorated export names of the BT members, for outside programs built with Microsoft's
// compiler. They alias the GNU-named members (same calling conventions: static members cdecl,
// the assignment thiscall). Given as linker directives so that no build step rewrites the '@'s.
#include "tracking/tracking_bt.h"

__attribute__((section(".drectve"), used)) static const char kMsvcBtExports[] =
    " -export:\"?GetTrackersList@BT@@SAPBDXZ\"=_ZN2BT15GetTrackersListEv"
    " -export:\"?SetTracker@BT@@SA_NH@Z\"=_ZN2BT10SetTrackerEi"
    " -export:\"?GetData@BT@@SAPAUZAX_Info@@XZ\"=_ZN2BT7GetDataEv"
    " -export:\"?Kill@BT@@SAXXZ\"=_ZN2BT4KillEv"
    " -export:\"??4BT@@QAEAAV0@ABV0@@Z\"=_ZN2BTaSERKS_";
