// The states the process tests bring the program into before they end it (ProgramAt.cpp).
#pragma once

enum TProgramState { psIdle, psCard, psEdit, psReport };

// The state's name, as "--at" takes it and as the tests are named.
const char* ProgramStateName(TProgramState State);
