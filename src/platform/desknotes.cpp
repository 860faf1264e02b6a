/*
 * Keeps the one installed note sender in an unowned file-level pointer.
 */
#include "platform/desknotes.h"

namespace {
IDeskNotes* g_notes = nullptr;
}  // namespace

IDeskNotes* DeskNotes() { return g_notes; }
void SetDeskNotes(IDeskNotes* notes) { g_notes = notes; }
