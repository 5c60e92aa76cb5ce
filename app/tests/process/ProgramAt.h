// The states the process tests bring the program into before they end it (ProgramAt.cpp).
// psPosted: on the card a field changed and posted, a new appointment posted, and a surname typed
// and not posted: the posts are stored as they were made (PostedPlace, PostedDate), the typing is
// not (TypedFamily).
#pragma once

enum TProgramState { psIdle, psCard, psEdit, psReport, psPosted };

// The state's name, as "--at" takes it and as the tests are named.
const char* ProgramStateName(TProgramState State);

inline constexpr const char* PostedPlace = "posted-place";
inline constexpr const char* PostedDate = "2099-12-01";
inline constexpr const char* TypedFamily = "typed-not-posted";
