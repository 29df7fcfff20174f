// The kinds of undoable operation, as the undo journal and the map control's API name them.
#pragma once

#include "platform/rtl.h"

namespace korvane {

//! What an undo step reverts (one byte; the ordinals are fixed).
enum TUndoOperation : Byte {
  uModify = 0,   //!< an object changed in place
  uDelete = 1,   //!< an object removed
  uAppend = 2,   //!< an object added
  uCopy = 3,     //!< an object added as a copy
  uGroup = 4,    //!< objects joined into a group appended at the end
  uUnGroup = 5,  //!< a group replaced by its members appended at the end
  uFront = 6,    //!< an object moved to the end of the list
  uBack = 7,     //!< an object moved to the start of the list
};

inline constexpr int kUndoOperationCount = 8;

}  // namespace korvane
