#pragma once
// The class through which an outside program uses the module as a head tracker. Its static members
// are exported under both the GNU and the Microsoft decorated names.
#include "tracking/tracking_types.h"

class BT {
 public:
  // Builds the tracker list (name, NUL, 4-byte little-endian identifier; ended by an empty name)
  // and starts the tracking system.
  static const char* GetTrackersList();
  // Selects the source by identifier; false for an identifier that is not registered.
  static bool SetTracker(int id);
  // Computes a head position now and returns the record (owned by the module).
  static ZAX_Info* GetData();
  // Stops the tracking system.
  static void Kill();
  // Does nothing and returns the object.
  BT& operator=(const BT& other);
};
